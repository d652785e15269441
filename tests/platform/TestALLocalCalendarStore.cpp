#include "platform/ALCalendar.h"
#include "platform/ALCalendarItem.h"
#include "platform/ALLocalCalendarStore.h"
#include "platform/ICalSeries.h"
#include "platform/Paths.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// Files as other calendar programs write them: CRLF, their own PRODID, a time zone of their own
// naming that no built-in zone table knows.
const QByteArray Zone = "BEGIN:VTIMEZONE\r\n"
                        "TZID:Eastern Standard Time\r\n"
                        "BEGIN:STANDARD\r\n"
                        "DTSTART:16011104T020000\r\n"
                        "RRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=11\r\n"
                        "TZOFFSETFROM:-0400\r\n"
                        "TZOFFSETTO:-0500\r\n"
                        "END:STANDARD\r\n"
                        "BEGIN:DAYLIGHT\r\n"
                        "DTSTART:16010311T020000\r\n"
                        "RRULE:FREQ=YEARLY;BYDAY=2SU;BYMONTH=3\r\n"
                        "TZOFFSETFROM:-0500\r\n"
                        "TZOFFSETTO:-0400\r\n"
                        "END:DAYLIGHT\r\n"
                        "END:VTIMEZONE\r\n";

QByteArray calendarFile(const QByteArray& components)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Another Program//EN\r\n" + Zone + components +
           "END:VCALENDAR\r\n";
}

QByteArray vevent(const QByteArray& uid, const QByteArray& title, const QByteArray& lines)
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + title + "\r\n" + lines +
           "END:VEVENT\r\n";
}

QByteArray task(const QByteArray& uid, const QByteArray& title)
{
    return "BEGIN:VTODO\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + title + "\r\nEND:VTODO\r\n";
}

QDateTime utc(const QString& text)
{
    return QDateTime::fromString(text, Qt::ISODate).toUTC();
}

QString stamp(const QDateTime& value, bool allDay)
{
    if (!value.isValid())
        return QStringLiteral("-");
    return allDay ? value.date().toString(Qt::ISODate) : value.toUTC().toString(Qt::ISODate);
}

// "title start end occurrence" of each event, in the order the store gave them.
QStringList rows(const ALCalendarEventList& events)
{
    QStringList result;
    for (const ALCalendarEventPtr& e : events.value_or(QList<ALCalendarEventPtr>())) {
        const bool allDay = e->isAllDay();
        result << QStringList{e->title(),
                              stamp(e->startDate(), allDay),
                              stamp(e->endDate(), allDay),
                              stamp(e->occurrence(), allDay)}
                      .join(u' ');
    }
    return result;
}

QStringList titles(const ALCalendarEventList& events)
{
    QStringList result;
    for (const ALCalendarEventPtr& e : events.value_or(QList<ALCalendarEventPtr>()))
        result << e->title();
    return result;
}

QStringList titles(const ALCalendarTaskList& tasks)
{
    QStringList result;
    for (const ALCalendarTaskPtr& t : tasks.value_or(QList<ALCalendarTaskPtr>()))
        result << t->title();
    return result;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every notice an observer gets, in order, in one log.
struct Log
{
    QStringList lines;
};

class CalendarLog : public ALCalendarObserver
{
public:
    explicit CalendarLog(std::shared_ptr<Log> log)
        : m_log(std::move(log))
    {}
    void CalendarAdded(ALCalendarStore*, const QString& uid) override { m_log->lines << "calendar added " + uid; }
    void CalendarChanged(ALCalendarStore*, const QString& uid) override { m_log->lines << "calendar changed " + uid; }
    void CalendarDeleted(ALCalendarStore*, const QString& uid) override { m_log->lines << "calendar deleted " + uid; }

private:
    std::shared_ptr<Log> m_log;
};

class EventLog : public ALCalendarEventObserver
{
public:
    explicit EventLog(std::shared_ptr<Log> log)
        : m_log(std::move(log))
    {}
    void EventChanged(ALCalendarStore*, const QString& uid) override { m_log->lines << "event changed " + uid; }
    void EventAdded(ALCalendarStore*, const QString& uid) override { m_log->lines << "event added " + uid; }
    void EventDeleted(ALCalendarStore*, const QString& uid) override { m_log->lines << "event deleted " + uid; }

private:
    std::shared_ptr<Log> m_log;
};

class TaskLog : public ALCalendarTaskObserver
{
public:
    explicit TaskLog(std::shared_ptr<Log> log)
        : m_log(std::move(log))
    {}
    void TaskAdded(ALCalendarStore*, const QString& uid) override { m_log->lines << "task added " + uid; }
    void TaskChanged(ALCalendarStore*, const QString& uid) override { m_log->lines << "task changed " + uid; }
    void TaskDeleted(ALCalendarStore*, const QString& uid) override { m_log->lines << "task deleted " + uid; }

private:
    std::shared_ptr<Log> m_log;
};

} // namespace

// The local calendar store over folders of iCalendar files that other programs share: queries over
// chosen calendars, repeating events inside a query's window, and notices of outside changes.
class TestALLocalCalendarStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testEventsOfChosenCalendars_data();
    void testEventsOfChosenCalendars();
    void testTasksOfChosenCalendars_data();
    void testTasksOfChosenCalendars();
    void testNullCalendarInListThrows();
    void testRepeatingEventsInWindow_data();
    void testRepeatingEventsInWindow();
    void testOccurrencesLeaveTheSeriesFileAlone();
    void testEndlessRuleIsCapped();
    void testOutsideChangesReachObservers();
    void testOwnSavesAreToldOnce();

private:
    std::unique_ptr<TempHome> m_home;
    std::shared_ptr<ALLocalCalendarStore> m_store;

    // Another program's write: a calendar folder with its title, or a file in one.
    QString writeCalendar(const QString& uid, const QByteArray& title)
    {
        return m_home->writeFile(QDir(relativeRoot()).filePath(uid + QStringLiteral("/displayname")), title + '\n');
    }
    QString writeItem(const QString& calendarUid, const QString& name, const QByteArray& bytes)
    {
        return m_home->writeFile(QDir(relativeRoot()).filePath(calendarUid + u'/' + name), bytes);
    }
    QString relativeRoot() const { return QDir(m_home->path()).relativeFilePath(Paths::calendarsDir()); }
    QList<ALCalendarPtr> calendars(const QStringList& uids)
    {
        QList<ALCalendarPtr> list;
        for (const QString& uid : uids)
            list << (uid == QLatin1String("gone") ? m_store->CreateCalendar() : m_store->CalendarWithUID(uid));
        return list;
    }
};

void TestALLocalCalendarStore::init()
{
    m_home = std::make_unique<TempHome>();
    for (const char* uid : {"home", "travel", "work"}) {
        writeCalendar(QString::fromLatin1(uid), QByteArray(uid).toUpper());
        writeItem(QString::fromLatin1(uid),
                  QStringLiteral("event.ics"),
                  calendarFile(vevent(QByteArray("event-") + uid,
                                      QByteArray("Event in ") + uid,
                                      "DTSTART:20260310T090000Z\r\nDTEND:20260310T100000Z\r\n")));
        writeItem(QString::fromLatin1(uid),
                  QStringLiteral("task.ics"),
                  calendarFile(task(QByteArray("task-") + uid, QByteArray("Task in ") + uid)));
    }
    m_store = ALLocalCalendarStore::create(Paths::calendarsDir());
}

void TestALLocalCalendarStore::cleanup()
{
    m_store.reset();
    m_home.reset();
}

void TestALLocalCalendarStore::testEventsOfChosenCalendars_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty list means every calendar")
        << QStringList() << QStringList{"Event in home", "Event in travel", "Event in work"};
    QTest::newRow("one calendar") << QStringList{"travel"} << QStringList{"Event in travel"};
    QTest::newRow("in the list's order") << QStringList{"work", "home"}
                                         << QStringList{"Event in work", "Event in home"};
    QTest::newRow("a calendar named twice counts once") << QStringList{"home", "home"} << QStringList{"Event in home"};
    QTest::newRow("a calendar not in the store has none")
        << QStringList{"gone", "work"} << QStringList{"Event in work"};
}

void TestALLocalCalendarStore::testEventsOfChosenCalendars()
{
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, expected);
    const QDateTime start = utc("2026-03-01T00:00:00Z");
    const QDateTime end = utc("2026-03-31T00:00:00Z");
    QCOMPARE(titles(m_store->Events(start, end, calendars(chosen))), expected);
    if (chosen.isEmpty())
        QCOMPARE(titles(m_store->Events(start, end)), expected);
    // Outside the window, no calendar has anything.
    QVERIFY(m_store->Events(utc("2026-04-01T00:00:00Z"), utc("2026-05-01T00:00:00Z"), calendars(chosen))->isEmpty());
}

void TestALLocalCalendarStore::testTasksOfChosenCalendars_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty list means every calendar")
        << QStringList() << QStringList{"Task in home", "Task in travel", "Task in work"};
    QTest::newRow("in the list's order") << QStringList{"work", "travel"}
                                         << QStringList{"Task in work", "Task in travel"};
    QTest::newRow("a calendar not in the store has none") << QStringList{"gone"} << QStringList();
}

void TestALLocalCalendarStore::testTasksOfChosenCalendars()
{
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, expected);
    QCOMPARE(titles(m_store->Tasks(calendars(chosen))), expected);
    if (chosen.isEmpty())
        QCOMPARE(titles(m_store->Tasks()), expected);
}

void TestALLocalCalendarStore::testNullCalendarInListThrows()
{
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             m_store->Events(QDateTime(), QDateTime(), {m_store->CalendarWithUID("home"), nullptr}));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m_store->Tasks({nullptr}));
}

void TestALLocalCalendarStore::testRepeatingEventsInWindow_data()
{
    QTest::addColumn<QByteArray>("components");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QStringList>("expected");

    const QDateTime year2026 = utc("2026-01-01T00:00:00Z");
    const QDateTime year2027 = utc("2027-01-01T00:00:00Z");

    // 9:00 in New York: 14:00 UTC until daylight saving starts on 8 March, 13:00 after.
    QTest::newRow("weekly COUNT in the file's own zone")
        << vevent("weekly",
                  "Standup",
                  "DTSTART;TZID=Eastern Standard Time:20260223T090000\r\n"
                  "DTEND;TZID=Eastern Standard Time:20260223T093000\r\n"
                  "RRULE:FREQ=WEEKLY;COUNT=4\r\n")
        << year2026 << year2027
        << QStringList{"Standup 2026-02-23T14:00:00Z 2026-02-23T14:30:00Z 2026-02-23T14:00:00Z",
                       "Standup 2026-03-02T14:00:00Z 2026-03-02T14:30:00Z 2026-03-02T14:00:00Z",
                       "Standup 2026-03-09T13:00:00Z 2026-03-09T13:30:00Z 2026-03-09T13:00:00Z",
                       "Standup 2026-03-16T13:00:00Z 2026-03-16T13:30:00Z 2026-03-16T13:00:00Z"};

    const QByteArray daily = vevent("daily",
                                    "Run",
                                    "DTSTART:20260301T080000Z\r\nDTEND:20260301T083000Z\r\n"
                                    "RRULE:FREQ=DAILY;UNTIL=20260305T080000Z\r\n"
                                    "EXDATE:20260303T080000Z\r\n");
    QTest::newRow("daily UNTIL less an EXDATE")
        << daily << year2026 << year2027
        << QStringList{"Run 2026-03-01T08:00:00Z 2026-03-01T08:30:00Z 2026-03-01T08:00:00Z",
                       "Run 2026-03-02T08:00:00Z 2026-03-02T08:30:00Z 2026-03-02T08:00:00Z",
                       "Run 2026-03-04T08:00:00Z 2026-03-04T08:30:00Z 2026-03-04T08:00:00Z",
                       "Run 2026-03-05T08:00:00Z 2026-03-05T08:30:00Z 2026-03-05T08:00:00Z"};
    QTest::newRow("only the occurrences inside the window")
        << daily << utc("2026-03-02T08:15:00Z") << utc("2026-03-04T09:00:00Z")
        << QStringList{"Run 2026-03-02T08:00:00Z 2026-03-02T08:30:00Z 2026-03-02T08:00:00Z",
                       "Run 2026-03-04T08:00:00Z 2026-03-04T08:30:00Z 2026-03-04T08:00:00Z"};

    QTest::newRow("all-day yearly since 1990")
        << vevent("birthday",
                  "Birthday",
                  "DTSTART;VALUE=DATE:19900412\r\nDTEND;VALUE=DATE:19900413\r\nRRULE:FREQ=YEARLY\r\n")
        << year2026 << utc("2028-12-31T00:00:00Z")
        << QStringList{"Birthday 2026-04-12 2026-04-12 2026-04-12",
                       "Birthday 2027-04-12 2027-04-12 2027-04-12",
                       "Birthday 2028-04-12 2028-04-12 2028-04-12"};

    const QByteArray series = vevent("series",
                                     "Review",
                                     "DTSTART:20260504T100000Z\r\nDTEND:20260504T110000Z\r\n"
                                     "RRULE:FREQ=WEEKLY;COUNT=3\r\n");
    const QByteArray moved = vevent("series",
                                    "Review (moved)",
                                    "RECURRENCE-ID:20260511T100000Z\r\n"
                                    "DTSTART:20260512T150000Z\r\nDTEND:20260512T160000Z\r\n");
    const QStringList seriesRows{"Review 2026-05-04T10:00:00Z 2026-05-04T11:00:00Z 2026-05-04T10:00:00Z",
                                 "Review 2026-05-18T10:00:00Z 2026-05-18T11:00:00Z 2026-05-18T10:00:00Z",
                                 "Review (moved) 2026-05-12T15:00:00Z 2026-05-12T16:00:00Z 2026-05-11T10:00:00Z"};
    QTest::newRow("moved occurrence kept after the series") << series + moved << year2026 << year2027 << seriesRows;
    QTest::newRow("moved occurrence kept before the series") << moved + series << year2026 << year2027 << seriesRows;

    QTest::newRow("extra dates (RDATE)") << vevent("extra",
                                                   "Visit",
                                                   "DTSTART:20260601T120000Z\r\nDTEND:20260601T130000Z\r\n"
                                                   "RDATE:20260615T120000Z,20260701T120000Z\r\n")
                                         << year2026 << year2027
                                         << QStringList{
                                                "Visit 2026-06-01T12:00:00Z 2026-06-01T13:00:00Z 2026-06-01T12:00:00Z",
                                                "Visit 2026-06-15T12:00:00Z 2026-06-15T13:00:00Z 2026-06-15T12:00:00Z",
                                                "Visit 2026-07-01T12:00:00Z 2026-07-01T13:00:00Z 2026-07-01T12:00:00Z"};
}

void TestALLocalCalendarStore::testRepeatingEventsInWindow()
{
    QFETCH(QByteArray, components);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QStringList, expected);
    writeCalendar(QStringLiteral("shared"), "Shared");
    writeItem(QStringLiteral("shared"), QStringLiteral("series.ics"), calendarFile(components));
    QCOMPARE(rows(m_store->Events(start, end, calendars({QStringLiteral("shared")}))), expected);
    // The calendar's own query and the store-wide one agree.
    QCOMPARE(rows(m_store->CalendarWithUID(QStringLiteral("shared"))->Events(start, end)), expected);
}

void TestALLocalCalendarStore::testOccurrencesLeaveTheSeriesFileAlone()
{
    writeCalendar(QStringLiteral("shared"), "Shared");
    const QString path = writeItem(QStringLiteral("shared"),
                                   QStringLiteral("series.ics"),
                                   calendarFile(vevent("series",
                                                       "Review",
                                                       "DTSTART:20260504T100000Z\r\nDTEND:20260504T110000Z\r\n"
                                                       "RRULE:FREQ=WEEKLY;COUNT=3\r\n")));
    const QByteArray before = contents(path);
    const QList<ALCalendarPtr> shared = calendars({QStringLiteral("shared")});
    const ALCalendarEventList events = m_store->Events(QDateTime(), QDateTime(), shared);
    QCOMPARE(events->size(), 3);

    // Saving one occurrence would write the series' file with that occurrence alone.
    const ALCalendarEventPtr second = events->at(1);
    second->setTitle(QStringLiteral("Changed"));
    second->Save();
    second->Delete();
    QCOMPARE(contents(path), before);
    QCOMPARE(rows(m_store->Events(QDateTime(), QDateTime(), shared)).size(), 3);

    // Update reads the same occurrence back from the file, not the series.
    second->Update();
    QCOMPARE(second->title(), QStringLiteral("Review"));
    QCOMPARE(second->occurrence(), utc("2026-05-11T10:00:00Z"));
    QCOMPARE(second->startDate(), utc("2026-05-11T10:00:00Z"));
}

void TestALLocalCalendarStore::testEndlessRuleIsCapped()
{
    writeCalendar(QStringLiteral("shared"), "Shared");
    writeItem(QStringLiteral("shared"),
              QStringLiteral("endless.ics"),
              calendarFile(vevent("endless", "Tick", "DTSTART:20200101T000000Z\r\nRRULE:FREQ=SECONDLY\r\n")));
    const ALCalendarEventList events =
        m_store->Events(utc("2026-01-01T00:00:00Z"), utc("2032-01-01T00:00:00Z"), calendars({"shared"}));
    QCOMPARE(events->size(), ICalSeries::MaxOccurrences);
    QCOMPARE(events->first()->startDate(), utc("2026-01-01T00:00:00Z"));
}

void TestALLocalCalendarStore::testOutsideChangesReachObservers()
{
    const auto log = std::make_shared<Log>();
    m_store->AddCalendarObserver(std::make_shared<CalendarLog>(log));
    m_store->AddEventObserver(std::make_shared<EventLog>(log));
    m_store->AddTaskObserver(std::make_shared<TaskLog>(log));
    m_store->watchForOutsideChanges();

    // Another program adds a calendar with an event and a task, rewrites one event in place,
    // deletes another, and renames a calendar.
    writeCalendar(QStringLiteral("trips"), "Trips");
    writeItem(QStringLiteral("trips"),
              QStringLiteral("flight.ics"),
              calendarFile(vevent("flight", "Flight", "DTSTART:20260701T060000Z\r\n")));
    writeItem(QStringLiteral("trips"), QStringLiteral("pack.ics"), calendarFile(task("pack", "Pack")));
    writeItem(QStringLiteral("home"),
              QStringLiteral("event.ics"),
              calendarFile(vevent("event-home",
                                  "Event in home, moved to the afternoon",
                                  "DTSTART:20260310T150000Z\r\nDTEND:20260310T160000Z\r\n")));
    QVERIFY(QFile::remove(QDir(Paths::calendarsDir()).filePath(QStringLiteral("work/event.ics"))));
    writeCalendar(QStringLiteral("travel"), "Travel and holidays");

    const QStringList expected{"calendar added trips",
                               "calendar changed travel",
                               "event added flight",
                               "event changed event-home",
                               "event deleted event-work",
                               "task added pack"};
    QTRY_COMPARE(log->lines, expected);

    // Deleting a calendar folder tells the calendar and everything in it.
    QVERIFY(QDir(QDir(Paths::calendarsDir()).filePath(QStringLiteral("trips"))).removeRecursively());
    QTRY_COMPARE(log->lines.mid(expected.size()),
                 (QStringList{"calendar deleted trips", "event deleted flight", "task deleted pack"}));
}

void TestALLocalCalendarStore::testOwnSavesAreToldOnce()
{
    const auto log = std::make_shared<Log>();
    m_store->AddEventObserver(std::make_shared<EventLog>(log));
    m_store->watchForOutsideChanges();

    const ALCalendarEventPtr own = m_store->CalendarWithUID(QStringLiteral("home"))->CreateEvent();
    own->setTitle(QStringLiteral("Ours"));
    own->setStartDate(utc("2026-03-12T09:00:00Z"));
    own->Save();
    own->setTitle(QStringLiteral("Ours, renamed"));
    own->Save();
    const ALCalendarEventList listed = m_store->Events(QDateTime(), QDateTime(), calendars({"work"}));
    QCOMPARE(listed->size(), 1);
    listed->first()->Delete();
    const QStringList ownNotices{
        "event added " + own->uid(), "event changed " + own->uid(), "event deleted event-work"};
    QCOMPARE(log->lines, ownNotices);

    // An outside change after them is told, and the watcher repeats none of ours.
    writeItem(QStringLiteral("travel"),
              QStringLiteral("outside.ics"),
              calendarFile(vevent("outside", "Outside", "DTSTART:20260320T090000Z\r\n")));
    QTRY_COMPARE(log->lines, ownNotices + QStringList{"event added outside"});
}

QTEST_GUILESS_MAIN(TestALLocalCalendarStore)
#include "TestALLocalCalendarStore.moc"
