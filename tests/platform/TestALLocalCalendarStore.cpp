/*
 * Tests ALLocalCalendarStore against a temporary home in which each calendar is a folder holding a
 * displayname file and .ics files. init writes three calendars (home, travel, work), each with one
 * event and one task, and only then creates the store. cleanup clears the after-read hook and
 * releases the store before the home it reads from. The helpers build iCalendar text the way other
 * programs write it, and turn store results into string lists that can be compared. The tests
 * cover choosing calendars, expanding repeats in a window, observer notices, byte-exact edits of
 * shared files while other programs write them, calendar titles, and folders that cannot be read.
 */
#include "platform/ALCalendar.h"
#include "platform/ALCalendarItem.h"
#include "platform/ALLocalCalendarStore.h"
#include "platform/ICalSeries.h"
#include "platform/Paths.h"
#include "support/FileModesHold.h"
#include "support/NamedPipe.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <utility>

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

// Wraps the given components in a VCALENDAR with the Zone block first, so any component may name
// TZID "Eastern Standard Time". The result always ends with END:VCALENDAR followed by CRLF.
QByteArray calendarFile(const QByteArray& components)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Another Program//EN\r\n" + Zone + components +
           "END:VCALENDAR\r\n";
}

// The lines argument goes in verbatim just before END:VEVENT, so each of the caller's lines must
// carry its own CRLF, e.g. "DTSTART:20260310T090000Z\r\nDTEND:20260310T100000Z\r\n". DTSTAMP is
// fixed, so two calls with the same arguments give identical bytes.
QByteArray vevent(const QByteArray& uid, const QByteArray& title, const QByteArray& lines)
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + title + "\r\n" + lines +
           "END:VEVENT\r\n";
}

// A VTODO with only UID, DTSTAMP and SUMMARY. Having no dates, it is listed by a task query
// however the query is windowed.
QByteArray task(const QByteArray& uid, const QByteArray& title)
{
    return "BEGIN:VTODO\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + title + "\r\nEND:VTODO\r\n";
}

// Converted to UTC so that comparisons with the store's dates do not depend on the machine's zone.
// Text that does not parse gives an invalid QDateTime, and toUTC keeps it invalid.
QDateTime utc(const QString& text)
{
    return QDateTime::fromString(text, Qt::ISODate).toUTC();
}

// An invalid date prints as "-", so a missing end or occurrence still fills exactly one field of a
// row. All-day values print as the date alone, e.g. "2026-04-12"; others print as UTC ISO text,
// e.g. "2026-03-10T09:00:00Z".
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
    // value_or turns a list that holds no value, as a calendar that cannot be read returns, into
    // no rows. A failed query therefore compares equal to an empty one.
    for (const ALCalendarEventPtr& e : events.value_or(QList<ALCalendarEventPtr>())) {
        // Chosen per event, so a result that mixes all-day and timed events prints each in its own
        // form.
        const bool allDay = e->isAllDay();
        result << QStringList{e->title(),
                              stamp(e->startDate(), allDay),
                              stamp(e->endDate(), allDay),
                              stamp(e->occurrence(), allDay)}
                      .join(u' ');
    }
    return result;
}

// Titles only, in the store's order. Callers that do not test the order sort the result
// themselves.
QStringList titles(const ALCalendarEventList& events)
{
    QStringList result;
    for (const ALCalendarEventPtr& e : events.value_or(QList<ALCalendarEventPtr>()))
        result << e->title();
    return result;
}

// The task counterpart of the event overload above, with the same handling of a list that holds no
// value.
QStringList titles(const ALCalendarTaskList& tasks)
{
    QStringList result;
    for (const ALCalendarTaskPtr& t : tasks.value_or(QList<ALCalendarTaskPtr>()))
        result << t->title();
    return result;
}

// A missing or unopenable file reads as an empty array. This is how the "the file removed" row
// expects an empty result.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "0644": a file's rights as chmod writes them.
QString modeOf(const QString& path)
{
    // stat is used so the mode can be given in chmod's octal form. Masking with 0777 drops the
    // file type and the setuid, setgid and sticky bits. Base 8 with a leading "0" turns rw-r--r--
    // into "0644". A failed stat gives an empty string, which never equals an expected mode.
    struct stat info{};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();
    return QStringLiteral("0%1").arg(info.st_mode & 0777, 0, 8);
}

// A shared calendar file as a desktop calendar program writes it: CRLF, long lines folded, an
// alarm inside an event, values with escapes, a task, its own calendar name and time zone.
const QByteArray DeskHead = "BEGIN:VCALENDAR\r\n"
                            "PRODID:-//Desk Calendar//Desk Calendar 3.2//EN\r\n"
                            "VERSION:2.0\r\n"
                            "X-WR-CALNAME:Personal\r\n" +
                            Zone +
                            "BEGIN:VEVENT\r\n"
                            "CREATED:20260102T101500Z\r\n"
                            "UID:planning-7f3a@desk\r\n"
                            "SUMMARY:Planning meeting with a title long enough that the program folds it\r\n"
                            "  over two lines\r\n"
                            "DTSTART;TZID=Eastern Standard Time:20260915T100000\r\n"
                            "DTEND;TZID=Eastern Standard Time:20260915T110000\r\n"
                            "DESCRIPTION:First line\\nsecond line\\, with a comma\r\n"
                            "BEGIN:VALARM\r\n"
                            "ACTION:DISPLAY\r\n"
                            "TRIGGER;VALUE=DURATION:-PT15M\r\n"
                            "DESCRIPTION:Reminder\r\n"
                            "END:VALARM\r\n"
                            "END:VEVENT\r\n";
// Closes the file that DeskHead opens: their task, then END:VCALENDAR with CRLF, which is 15
// bytes. DeskHead + OurEvent + DeskTail is a complete file in which ours sits between their event
// and their task.
const QByteArray DeskTail = "BEGIN:VTODO\r\n"
                            "UID:taxes@desk\r\n"
                            "SUMMARY:File the taxes\r\n"
                            "DUE;VALUE=DATE:20270531\r\n"
                            "END:VTODO\r\n"
                            "END:VCALENDAR\r\n";

// An event of a program that writes what it likes: words for a priority, a URI attachment, a
// comma list, its own properties with a quoted colon, a line folded with a tab.
const QByteArray OddEvent = "BEGIN:VEVENT\r\n"
                            "UID:odd-1@elsewhere\r\n"
                            "DTSTAMP:20260101T000000Z\r\n"
                            "DTSTART:20261104T080000Z\r\n"
                            "SUMMARY:Odd one\r\n"
                            "PRIORITY:high\r\n"
                            "ATTACH;VALUE=URI:https://example.org/agenda.pdf\r\n"
                            "CATEGORIES:a,b,c\r\n"
                            "CLASS:private\r\n"
                            "X-ELSEWHERE-COLOUR;X-SHADE=\"dark:blue\":#123456\r\n"
                            "X-ELSEWHERE-NOTE:folded with\r\n"
                            "\t a tab\r\n"
                            "END:VEVENT\r\n";

// Our event as the expiry-date sync writes it.
const QByteArray OurEvent = "BEGIN:VEVENT\r\n"
                            "UID:ours-5b1e@quillory\r\n"
                            "DTSTAMP:20260101T000000Z\r\n"
                            "DTSTART;VALUE=DATE:20270315\r\n"
                            "DTEND;VALUE=DATE:20270316\r\n"
                            "SUMMARY:example.com Expires\r\n"
                            "DESCRIPTION:<Created from QVRY>\r\n"
                            "END:VEVENT\r\n";

// Each CRLF pair becomes LF. Folded lines stay folded: "\r\n  over" becomes "\n  over". A lone CR
// would be left as it is.
QByteArray withLf(QByteArray text)
{
    return text.replace("\r\n", "\n");
}

// As a program writes it that ends its lines with CR alone.
QByteArray withCr(QByteArray text)
{
    // Each CRLF pair becomes CR, so folding survives as a CR followed by a space.
    return text.replace("\r\n", "\r");
}

// Kept apart from the calendar text so rows can put it in front of a whole file. The tests expect
// the store to leave it in place and not read it as part of the first line.
const QByteArray ByteOrderMark = "\xEF\xBB\xBF";

// Lets a check confirm that the written event ends with a line ending exactly when the event it
// replaced did, as in the rows whose last line has none.
bool endsLine(const QByteArray& text)
{
    return text.endsWith('\n') || text.endsWith('\r');
}

// The lines of a text as a reader that takes CR LF, LF and CR alone each for a line ending
// sees them, folded lines not joined.
QByteArrayList linesOf(const QByteArray& text)
{
    // Trace for "A\r\nB\rC": at index 1 the CR gives "A" and its LF is skipped, so the next line
    // starts at 3; the CR at 4 gives "B"; the loop ends and "C" is added. "X\r\n\nY" gives "X",
    // "", "Y". LF followed by CR is two endings, not one.
    QByteArrayList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != '\r' && text.at(i) != '\n')
            continue;
        lines << text.mid(start, i - start);
        // CR followed by LF is a single ending. Skipping the LF keeps it from producing an empty
        // line.
        if (text.at(i) == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    // Text after the last ending is a line of its own. Text that ends with an ending adds no empty
    // line at the end.
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

// Every notice an observer gets, in order, in one log.
struct Log
{
    QStringList lines;
};

// Records each calendar notice as "calendar <what> <uid>" and ignores the store pointer. It holds
// the log by shared_ptr, so the log stays alive for as long as the store keeps the observer.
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

// Records event notices in the same form, "event <what> <uid>", into the shared log.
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

// Records task notices in the same form, "task <what> <uid>", into the shared log.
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

    // Each _data slot fills a table, and QTest runs the matching test slot once per row of it.
    // QFETCH in the test reads that row's columns, and init and cleanup run around every row.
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
    void testSharedFileKeepsEveryOtherByte_data();
    void testSharedFileKeepsEveryOtherByte();
    void testSavingIntoAFileChangedSinceRead_data();
    void testSavingIntoAFileChangedSinceRead();
    void testRemovingFromAFileChangedSinceRead_data();
    void testRemovingFromAFileChangedSinceRead();
    void testCutKeepsTheLinesAroundIt_data();
    void testCutKeepsTheLinesAroundIt();
    void testMovedEventLeavesTheOthersOfItsFile();
    void testFilesThatAreNotFilesAreNotWaitedOn();
    void testSaveLooksAgainBeforeReplacing();
    void testTitleIsTheFirstLine_data();
    void testTitleIsTheFirstLine();
    void testUnreadableCalendarTakesNothing_data();
    void testUnreadableCalendarTakesNothing();

private:
    // Made afresh in init and dropped in cleanup, so every test and every data row starts from the
    // same three calendars.
    std::unique_ptr<TempHome> m_home;
    // Created only after init has written its files, and released in cleanup before m_home.
    std::shared_ptr<ALLocalCalendarStore> m_store;

    // Another program's write: a calendar folder with its title, or a file in one.
    QString writeCalendar(const QString& uid, const QByteArray& title)
    {
        // writeFile is given paths relative to the home, hence relativeRoot. The displayname file
        // holds the title followed by LF. The path writeFile returns is passed on to the caller.
        return m_home->writeFile(QDir(relativeRoot()).filePath(uid + QStringLiteral("/displayname")), title + '\n');
    }
    QString writeItem(const QString& calendarUid, const QString& name, const QByteArray& bytes)
    {
        // Writes one file into a calendar's folder and returns its path. Tests keep that path to
        // read the bytes back after the store has saved.
        return m_home->writeFile(QDir(relativeRoot()).filePath(calendarUid + u'/' + name), bytes);
    }
    // The calendars folder expressed relative to the home, the form of path writeFile is given
    // here.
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
    // Each calendar gets its uid in capitals as its title (e.g. "HOME"), an event "event-<uid>" on
    // 2026-03-10 from 09:00 to 10:00 UTC titled "Event in <uid>", and a task "task-<uid>".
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
    // The store is created last, so it finds all three calendars already on disk.
    m_store = ALLocalCalendarStore::create(Paths::calendarsDir());
}

void TestALLocalCalendarStore::cleanup()
{
    // testSaveLooksAgainBeforeReplacing installs a hook whose lambda captures that test's locals
    // by reference. Clearing it keeps it from being called after those locals are gone.
    ALLocalCalendarStore::afterReadForTests({});
    // The store is released before the home whose folders it reads.
    m_store.reset();
    m_home.reset();
}

void TestALLocalCalendarStore::testEventsOfChosenCalendars_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("expected");
    // With no list every calendar counts, and the expected titles come in the order home, travel,
    // work.
    QTest::newRow("empty list means every calendar")
        << QStringList() << QStringList{"Event in home", "Event in travel", "Event in work"};
    QTest::newRow("one calendar") << QStringList{"travel"} << QStringList{"Event in travel"};
    QTest::newRow("in the list's order") << QStringList{"work", "home"}
                                         << QStringList{"Event in work", "Event in home"};
    // A calendar named twice gives its event once, not twice.
    QTest::newRow("a calendar named twice counts once") << QStringList{"home", "home"} << QStringList{"Event in home"};
    // A calendar made but never saved adds nothing, and the rest of the list is still queried.
    QTest::newRow("a calendar not in the store has none")
        << QStringList{"gone", "work"} << QStringList{"Event in work"};
}

void TestALLocalCalendarStore::testEventsOfChosenCalendars()
{
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, expected);
    // The March 2026 window holds the 10 March event of each calendar.
    const QDateTime start = utc("2026-03-01T00:00:00Z");
    const QDateTime end = utc("2026-03-31T00:00:00Z");
    QCOMPARE(titles(m_store->Events(start, end, calendars(chosen))), expected);
    // Giving no calendar list must mean the same as giving an empty one.
    if (chosen.isEmpty())
        QCOMPARE(titles(m_store->Events(start, end)), expected);
    // Outside the window, no calendar has anything.
    QVERIFY(m_store->Events(utc("2026-04-01T00:00:00Z"), utc("2026-05-01T00:00:00Z"), calendars(chosen))->isEmpty());
}

void TestALLocalCalendarStore::testTasksOfChosenCalendars_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("expected");
    // Same rules as for events, with tasks, which are queried without a window.
    QTest::newRow("empty list means every calendar")
        << QStringList() << QStringList{"Task in home", "Task in travel", "Task in work"};
    QTest::newRow("in the list's order") << QStringList{"work", "travel"}
                                         << QStringList{"Task in work", "Task in travel"};
    // Naming only a calendar the store does not hold yields no tasks, not every task.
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
    // A null entry throws std::invalid_argument even when a valid calendar comes before it, and
    // even with invalid window dates that would otherwise mean no window.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             m_store->Events(QDateTime(), QDateTime(), {m_store->CalendarWithUID("home"), nullptr}));
    // Tasks reject a null entry in the same way.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m_store->Tasks({nullptr}));
}

void TestALLocalCalendarStore::testRepeatingEventsInWindow_data()
{
    QTest::addColumn<QByteArray>("components");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QStringList>("expected");

    // A window covering the whole of 2026, which every row except the birthday and the narrow
    // daily window uses.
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

    // UNTIL is inclusive, giving 1 to 5 March at 08:00, and EXDATE removes the 3rd, which leaves
    // four occurrences.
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
    // The window opens at 08:15 on the 2nd. That day's run started at 08:00 but lasts until 08:30,
    // so it overlaps the window and is kept. The 4th starts inside the window; the 5th starts
    // after it ends.
    QTest::newRow("only the occurrences inside the window")
        << daily << utc("2026-03-02T08:15:00Z") << utc("2026-03-04T09:00:00Z")
        << QStringList{"Run 2026-03-02T08:00:00Z 2026-03-02T08:30:00Z 2026-03-02T08:00:00Z",
                       "Run 2026-03-04T08:00:00Z 2026-03-04T08:30:00Z 2026-03-04T08:00:00Z"};

    // A yearly all-day event from 1990 in a window from 2026 to the end of 2028 gives three
    // occurrences. The expected end is the start's date, not the exclusive DTEND day after it.
    QTest::newRow("all-day yearly since 1990")
        << vevent("birthday",
                  "Birthday",
                  "DTSTART;VALUE=DATE:19900412\r\nDTEND;VALUE=DATE:19900413\r\nRRULE:FREQ=YEARLY\r\n")
        << year2026 << utc("2028-12-31T00:00:00Z")
        << QStringList{"Birthday 2026-04-12 2026-04-12 2026-04-12",
                       "Birthday 2027-04-12 2027-04-12 2027-04-12",
                       "Birthday 2028-04-12 2028-04-12 2028-04-12"};

    // Three weekly Mondays: 4, 11 and 18 May at 10:00 UTC.
    const QByteArray series = vevent("series",
                                     "Review",
                                     "DTSTART:20260504T100000Z\r\nDTEND:20260504T110000Z\r\n"
                                     "RRULE:FREQ=WEEKLY;COUNT=3\r\n");
    // Same UID with a RECURRENCE-ID: it replaces the 11 May occurrence with one on 12 May at
    // 15:00. Its occurrence field keeps the original 11 May 10:00.
    const QByteArray moved = vevent("series",
                                    "Review (moved)",
                                    "RECURRENCE-ID:20260511T100000Z\r\n"
                                    "DTSTART:20260512T150000Z\r\nDTEND:20260512T160000Z\r\n");
    // The moved occurrence comes after the two unmoved ones, and the 11 May original is gone.
    const QStringList seriesRows{"Review 2026-05-04T10:00:00Z 2026-05-04T11:00:00Z 2026-05-04T10:00:00Z",
                                 "Review 2026-05-18T10:00:00Z 2026-05-18T11:00:00Z 2026-05-18T10:00:00Z",
                                 "Review (moved) 2026-05-12T15:00:00Z 2026-05-12T16:00:00Z 2026-05-11T10:00:00Z"};
    QTest::newRow("moved occurrence kept after the series") << series + moved << year2026 << year2027 << seriesRows;
    // Both component orders in the file must give the same rows, so the result does not depend on
    // whether the override comes first.
    QTest::newRow("moved occurrence kept before the series") << moved + series << year2026 << year2027 << seriesRows;

    // RDATE adds two dates to DTSTART. Each occurrence lasts the hour that DTSTART to DTEND spans.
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
    // The shared calendar is written after init made the store, so the store must find folders
    // made after it was created.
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
    // Invalid bounds are expected to mean no window, so all three occurrences come back.
    const ALCalendarEventList events = m_store->Events(QDateTime(), QDateTime(), shared);
    QCOMPARE(events->size(), 3);

    // Saving one occurrence would write the series' file with that occurrence alone.
    const ALCalendarEventPtr second = events->at(1);
    // Save and Delete on one occurrence of the series; the test expects neither to touch the file.
    second->setTitle(QStringLiteral("Changed"));
    second->Save();
    second->Delete();
    // The file is byte-for-byte as written, and the series still yields three occurrences.
    QCOMPARE(contents(path), before);
    QCOMPARE(rows(m_store->Events(QDateTime(), QDateTime(), shared)).size(), 3);

    // Update reads the same occurrence back from the file, not the series.
    second->Update();
    QCOMPARE(second->title(), QStringLiteral("Review"));
    // The occurrence keeps its place in the series: the 11 May start, with the title from the
    // file.
    QCOMPARE(second->occurrence(), utc("2026-05-11T10:00:00Z"));
    QCOMPARE(second->startDate(), utc("2026-05-11T10:00:00Z"));
}

void TestALLocalCalendarStore::testEndlessRuleIsCapped()
{
    writeCalendar(QStringLiteral("shared"), "Shared");
    // A per-second rule with no end, starting in 2020.
    writeItem(QStringLiteral("shared"),
              QStringLiteral("endless.ics"),
              calendarFile(vevent("endless", "Tick", "DTSTART:20200101T000000Z\r\nRRULE:FREQ=SECONDLY\r\n")));
    const ALCalendarEventList events =
        m_store->Events(utc("2026-01-01T00:00:00Z"), utc("2032-01-01T00:00:00Z"), calendars({"shared"}));
    // The result is cut off at ICalSeries::MaxOccurrences.
    QCOMPARE(events->size(), ICalSeries::MaxOccurrences);
    // The first occurrence is the window's start, not the 2020 DTSTART, so the cap counts from the
    // window.
    QCOMPARE(events->first()->startDate(), utc("2026-01-01T00:00:00Z"));
}

void TestALLocalCalendarStore::testOutsideChangesReachObservers()
{
    const auto log = std::make_shared<Log>();
    m_store->AddCalendarObserver(std::make_shared<CalendarLog>(log));
    m_store->AddEventObserver(std::make_shared<EventLog>(log));
    m_store->AddTaskObserver(std::make_shared<TaskLog>(log));
    // From here on, changes made by other programs to the calendars folder are expected to reach
    // the observers.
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
    // Rewriting only a calendar's displayname must produce "calendar changed".
    writeCalendar(QStringLiteral("travel"), "Travel and holidays");

    // Notices are expected grouped as calendars, then events, then tasks, not in the order the
    // files were written: the flight was written before the calendar was renamed.
    const QStringList expected{"calendar added trips",
                               "calendar changed travel",
                               "event added flight",
                               "event changed event-home",
                               "event deleted event-work",
                               "task added pack"};
    // Notices come from the watcher and not from these calls, so QTRY_COMPARE runs the event loop
    // until they arrive or the wait times out.
    QTRY_COMPARE(log->lines, expected);

    // Deleting a calendar folder tells the calendar and everything in it.
    QVERIFY(QDir(QDir(Paths::calendarsDir()).filePath(QStringLiteral("trips"))).removeRecursively());
    // Only the lines added since the first check are compared.
    QTRY_COMPARE(log->lines.mid(expected.size()),
                 (QStringList{"calendar deleted trips", "event deleted flight", "task deleted pack"}));
}

void TestALLocalCalendarStore::testOwnSavesAreToldOnce()
{
    const auto log = std::make_shared<Log>();
    m_store->AddEventObserver(std::make_shared<EventLog>(log));
    m_store->watchForOutsideChanges();

    // A new event in home; its uid is the store's choice, so it is read back through uid().
    const ALCalendarEventPtr own = m_store->CalendarWithUID(QStringLiteral("home"))->CreateEvent();
    own->setTitle(QStringLiteral("Ours"));
    own->setStartDate(utc("2026-03-12T09:00:00Z"));
    // The first save is expected to report "added" and the second "changed".
    own->Save();
    own->setTitle(QStringLiteral("Ours, renamed"));
    own->Save();
    const ALCalendarEventList listed = m_store->Events(QDateTime(), QDateTime(), calendars({"work"}));
    QCOMPARE(listed->size(), 1);
    // Deleting an event listed from another calendar reports that event's uid.
    listed->first()->Delete();
    const QStringList ownNotices{
        "event added " + own->uid(), "event changed " + own->uid(), "event deleted event-work"};
    // Compared at once, without QTRY, so the store's own changes are told while its calls run.
    QCOMPARE(log->lines, ownNotices);

    // An outside change after them is told, and the watcher repeats none of ours.
    writeItem(QStringLiteral("travel"),
              QStringLiteral("outside.ics"),
              calendarFile(vevent("outside", "Outside", "DTSTART:20260320T090000Z\r\n")));
    // After waiting for the outside file, the log holds exactly one more line, so the watcher
    // reported none of the three writes the store made itself.
    QTRY_COMPARE(log->lines, ownNotices + QStringList{"event added outside"});
}

void TestALLocalCalendarStore::testSharedFileKeepsEveryOtherByte_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("ours");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QStringList>("titles"); // of the file's events, as the store reads them
    // Whether the file must still exist once ours is removed.
    QTest::addColumn<bool>("othersLeft");

    const QString planning =
        QStringLiteral("Planning meeting with a title long enough that the program folds it over two lines");
    const QString expires = QStringLiteral("example.com Expires");
    // DeskHead up to its first VEVENT: the calendar header and the zone, with no event.
    const QByteArray zoneOnly = DeskHead.left(DeskHead.indexOf("BEGIN:VEVENT"));

    QTest::newRow("CRLF, folded, ours between an event and a task")
        << DeskHead << OurEvent << DeskTail << QStringList{planning, expires} << true;
    // Ours comes before their event here, so the tail holds the rest of DeskHead and then
    // DeskTail, all with LF.
    QTest::newRow("LF, ours first") << withLf(zoneOnly) << withLf(OurEvent)
                                    << withLf(DeskHead.mid(zoneOnly.size()) + DeskTail)
                                    << QStringList{planning, expires} << true;
    QTest::newRow("odd values, ours last") << DeskHead + OddEvent << OurEvent << QByteArray("END:VCALENDAR\r\n")
                                           << QStringList{planning, expires, QStringLiteral("Odd one")} << true;
    // The tail has no line ending at all, and the test expects it to stay that way.
    QTest::newRow("last line without a line ending")
        << DeskHead << OurEvent << QByteArray("END:VCALENDAR") << QStringList{planning, expires} << true;
    QByteArray lowerCase = OddEvent;
    // Their event's BEGIN and END in lower case; the store must still read it as an event and keep
    // its bytes unchanged.
    lowerCase.replace("BEGIN:VEVENT", "begin:vevent").replace("END:VEVENT", "end:vevent");
    QTest::newRow("byte-order mark, names in small letters")
        << "\xEF\xBB\xBF" + DeskHead << OurEvent << lowerCase + "END:VCALENDAR\r\n"
        << QStringList{planning, expires, QStringLiteral("Odd one")} << true;
    QByteArray withAlarm = OurEvent;
    // An alarm inside ours, so our event holds a nested BEGIN and END before its own END:VEVENT.
    withAlarm.insert(withAlarm.indexOf("END:VEVENT"),
                     "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-P1D\r\nDESCRIPTION:Expires\r\nEND:VALARM\r\n");
    QTest::newRow("ours with an alarm inside")
        << DeskHead << withAlarm << DeskTail << QStringList{planning, expires} << true;
    QByteArray folded = OurEvent;
    // Our UID is split across two lines, so it only matches once the fold is joined.
    folded.replace("UID:ours-5b1e@quillory\r\n", "UID:ours-5b\r\n 1e@quillory\r\n");
    QTest::newRow("ours folded by a sync tool")
        << DeskHead << folded << DeskTail << QStringList{planning, expires} << true;
    // A task with our UID is not ours: only the event is cut, and the task's title is not among
    // the event titles.
    QTest::newRow("a task with our UID stays")
        << DeskHead << OurEvent
        << QByteArray("BEGIN:VTODO\r\nUID:ours-5b1e@quillory\r\nSUMMARY:Same UID, a task\r\nEND:VTODO\r\n"
                      "END:VCALENDAR\r\n")
        << QStringList{planning, expires} << true;
    QTest::newRow("a journal stays") << zoneOnly << OurEvent
                                     << QByteArray("BEGIN:VJOURNAL\r\nUID:diary@desk\r\nSUMMARY:Diary\r\n"
                                                   "END:VJOURNAL\r\nEND:VCALENDAR\r\n")
                                     << QStringList{expires} << true;
    // Any component beside ours keeps the file, of whatever kind.
    QTest::newRow("an availability block stays")
        << zoneOnly << OurEvent
        << QByteArray("BEGIN:VAVAILABILITY\r\nUID:office-hours@desk\r\nDTSTAMP:20260101T000000Z\r\n"
                      "BEGIN:AVAILABLE\r\nUID:monday@desk\r\nDTSTART:20260105T090000Z\r\n"
                      "DTEND:20260105T170000Z\r\nRRULE:FREQ=WEEKLY\r\nEND:AVAILABLE\r\n"
                      "END:VAVAILABILITY\r\nEND:VCALENDAR\r\n")
        << QStringList{expires} << true;
    QTest::newRow("another program's own component stays")
        << zoneOnly << OurEvent
        << QByteArray("BEGIN:X-DESK-STICKY\r\nX-DESK-TEXT:Call the registrar\r\nEND:X-DESK-STICKY\r\n"
                      "END:VCALENDAR\r\n")
        << QStringList{expires} << true;
    // A line that starts with a form feed or vertical tab begins or ends nothing: their event
    // between two such lines is theirs, not a part of ours.
    for (const char space : {'\f', '\v'}) {
        const QByteArray odd(1, space);
        QTest::addRow("their event after ours, lines in both that start with %s", space == '\f' ? "\\f" : "\\v")
            << zoneOnly << QByteArray(OurEvent).insert(OurEvent.indexOf("END:VEVENT"), odd + "BEGIN:VEVENT\r\n")
            << OddEvent + odd + "END:VEVENT\r\nEND:VCALENDAR\r\n"
            << QStringList{expires, QStringLiteral("Odd one")} << true;
    }
    // Nothing of anyone else's is left beside ours: the file goes.
    QTest::newRow("only a time zone beside ours")
        << zoneOnly << OurEvent << QByteArray("END:VCALENDAR\r\n") << QStringList{expires} << false;
    // A lone VEVENT with LF endings; chopped(1) drops the last LF, so the file ends without a line
    // ending.
    QTest::newRow("a bare event, no calendar around it")
        << QByteArray() << withLf(OurEvent).chopped(1) << QByteArray() << QStringList{expires} << false;
    // Lines ended by CR alone, folding included; a byte-order mark, which the file keeps but which is
    // no part of the first item; line endings mixed, as a file edited by several programs has them.
    QTest::newRow("CR alone, ours between an event and a task")
        << withCr(DeskHead) << withCr(OurEvent) << withCr(DeskTail) << QStringList{planning, expires} << true;
    QTest::newRow("CR alone, last line without a line ending")
        << withCr(DeskHead) << withCr(OurEvent) << QByteArray("END:VCALENDAR") << QStringList{planning, expires}
        << true;
    QTest::newRow("byte-order mark, CR alone, ours first")
        << ByteOrderMark + withCr(zoneOnly) << withCr(OurEvent) << withCr(DeskHead.mid(zoneOnly.size()) + DeskTail)
        << QStringList{planning, expires} << true;
    QTest::newRow("a bare event with a byte-order mark")
        << ByteOrderMark << OurEvent << QByteArray() << QStringList{expires} << false;
    QTest::newRow("a bare event with a byte-order mark, CR alone, no line ending at the end")
        << ByteOrderMark << withCr(OurEvent).chopped(1) << QByteArray() << QStringList{expires} << false;
    QByteArray mixed = OurEvent;
    // Inside ours the first line keeps CRLF, the folded UID line ends with CR alone and its
    // continuation with LF, and END:VEVENT ends with CR alone.
    mixed.replace("UID:ours-5b1e@quillory\r\n", "UID:ours-5b\r 1e@quillory\n")
        .replace("END:VEVENT\r\n", "END:VEVENT\r");
    QTest::newRow("mixed: CRLF before ours, LF after, ours CR LF, LF and CR alone")
        << DeskHead + withCr(OddEvent) << mixed << withLf(DeskTail)
        << QStringList{planning, expires, QStringLiteral("Odd one")} << true;
    QTest::newRow("mixed: ours CR alone between LF lines")
        << withLf(DeskHead) << withCr(OurEvent) << withLf(DeskTail) << QStringList{planning, expires} << true;
}

void TestALLocalCalendarStore::testSharedFileKeepsEveryOtherByte()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, ours);
    QFETCH(QByteArray, tail);
    QFETCH(QStringList, titles);
    QFETCH(bool, othersLeft);
    // Looked up afresh each time, with an invalid occurrence as for an event that does not repeat.
    const auto ourEvent = [this] {
        return m_store->EventWithUID(QStringLiteral("ours-5b1e@quillory"), QDateTime());
    };
    writeCalendar(QStringLiteral("shared"), "Shared");
    const QString path = writeItem(QStringLiteral("shared"), QStringLiteral("Personal.ics"), head + ours + tail);
    // The file is set to 0644 so the test can check that saving and cutting keep the file's mode.
    QVERIFY(QFile::setPermissions(
        path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QList<ALCalendarPtr> shared = calendars({QStringLiteral("shared")});
    const QDateTime start = utc("2026-01-01T00:00:00Z");
    const QDateTime end = utc("2027-12-31T00:00:00Z");
    // Sorted on both sides, since the order of the file's events is not what this test checks.
    QStringList read = ::titles(m_store->Events(start, end, shared));
    read.sort();
    titles.sort();
    QCOMPARE(read, titles);

    // Saving ours rewrites its own lines, in the file's line ending, and nothing else.
    ALCalendarEventPtr event = ourEvent();
    QVERIFY(event);
    event->setTitle(QStringLiteral("example.com Expires, renamed"));
    event->Save();
    const QByteArray saved = contents(path);
    // Everything before ours and everything after it must be byte-identical.
    QVERIFY2(saved.startsWith(head) && saved.endsWith(tail), saved.constData());
    // The bytes between head and tail are the newly written event.
    const QByteArray written = saved.mid(head.size(), saved.size() - head.size() - tail.size());
    // The comma in the new title is written escaped as "\," since it is iCalendar text.
    QVERIFY2(written.startsWith("BEGIN:VEVENT") && written.contains("SUMMARY:example.com Expires\\, renamed"),
             written.constData());
    // Every line of it ends as the first line of the older version did.
    const qsizetype firstEnd = ours.indexOf("BEGIN:VEVENT") + qsizetype(qstrlen("BEGIN:VEVENT"));
    const QByteArray lineEnding = ours.mid(firstEnd, ours.mid(firstEnd, 2) == "\r\n" ? 2 : 1);
    // Every occurrence of that ending is removed; any CR or LF still left means some line ended
    // another way.
    const QByteArray otherEndings = QByteArray(written).replace(lineEnding, "");
    QVERIFY2(!otherEndings.contains('\r') && !otherEndings.contains('\n'), written.constData());
    // For example, after chopped(1) ours has no final ending, so the written event must have none
    // either.
    QCOMPARE(endsLine(written), endsLine(ours));
    QCOMPARE(modeOf(path), QStringLiteral("0644"));
    QCOMPARE(ourEvent()->title(), QStringLiteral("example.com Expires, renamed"));

    // Removing ours cuts exactly its lines; with nothing else left, the file goes.
    event = ourEvent();
    event->Delete();
    QVERIFY(!ourEvent());
    QCOMPARE(QFileInfo::exists(path), othersLeft);
    if (othersLeft) {
        // When the file stays, it is head and tail joined exactly, with its mode unchanged.
        QCOMPARE(contents(path), head + tail);
        QCOMPARE(modeOf(path), QStringLiteral("0644"));
    }
    // The shared folder holds one .ics when others remain and none otherwise, so neither step
    // leaves another .ics file beside it.
    QVERIFY(QDir(QFileInfo(path).path()).entryList({QStringLiteral("*.ics")}, QDir::Files).size() == int(othersLeft));
}

void TestALLocalCalendarStore::testSavingIntoAFileChangedSinceRead_data()
{
    QTest::addColumn<QByteArray>("changed"); // the file as the other program left it
    QTest::addColumn<bool>("saved");
    // Ours is gone from the file: it is written back last, beside the file's items as they are now.
    QTest::newRow("ours taken out") << DeskHead + DeskTail << true;
    QTest::newRow("ours taken out, LF") << withLf(DeskHead + DeskTail) << true;
    QTest::newRow("ours taken out, CR alone") << withCr(DeskHead + DeskTail) << true;
    QTest::newRow("ours taken out, byte-order mark, CR alone, no line ending at the end")
        << ByteOrderMark + withCr(DeskHead + DeskTail).chopped(1) << true;
    // Two calendars in one file: nothing we could change and keep the rest, so nothing is written.
    QTest::newRow("two calendars") << DeskHead + OurEvent + DeskTail + DeskHead + DeskTail << false;
}

void TestALLocalCalendarStore::testSavingIntoAFileChangedSinceRead()
{
    QFETCH(QByteArray, changed);
    QFETCH(bool, saved);
    writeCalendar(QStringLiteral("shared"), "Shared");
    const QString path =
        writeItem(QStringLiteral("shared"), QStringLiteral("Personal.ics"), DeskHead + OurEvent + DeskTail);
    // Read from the file as first written; the other program's version replaces it only after
    // this.
    const ALCalendarEventPtr event = m_store->EventWithUID(QStringLiteral("ours-5b1e@quillory"), QDateTime());
    QVERIFY(event);
    writeItem(QStringLiteral("shared"), QStringLiteral("Personal.ics"), changed);

    event->setTitle(QStringLiteral("Renamed"));
    event->Save();
    const QByteArray now = contents(path);
    // A refused save must leave the other program's bytes exactly as they were.
    if (!saved) {
        QCOMPARE(now, changed);
        return;
    }
    // Everything before the last END:VCALENDAR and everything from it on must be unchanged; the
    // new event is inserted just before it.
    const qsizetype end = changed.lastIndexOf("END:VCALENDAR");
    QVERIFY2(now.startsWith(changed.left(end)) && now.endsWith(changed.mid(end)), now.constData());
    // The inserted bytes, whose length is how much the file grew.
    const QByteArray added = now.mid(end, now.size() - changed.size());
    QVERIFY2(added.startsWith("BEGIN:VEVENT") && added.contains("SUMMARY:Renamed"), added.constData());
    // The new event uses CR exactly when the file does and LF exactly when the file does, so it
    // takes on the file's endings.
    QCOMPARE(added.contains('\r'), changed.contains('\r'));
    QCOMPARE(added.contains('\n'), changed.contains('\n'));
    QCOMPARE(m_store->EventWithUID(QStringLiteral("ours-5b1e@quillory"), QDateTime())->title(),
             QStringLiteral("Renamed"));
}

void TestALLocalCalendarStore::testRemovingFromAFileChangedSinceRead_data()
{
    // Our UID and dates with a different SUMMARY, as another program's edit of ours would look.
    const QByteArray edited = QByteArray(OurEvent).replace("SUMMARY:example.com Expires", "SUMMARY:Renew example.com");
    QTest::addColumn<QByteArray>("changed"); // the file as the other program left it after our read
    QTest::addColumn<QByteArray>("left");    // the file after the removal
    // How many changes the store records as failed.
    QTest::addColumn<int>("failed");
    // The file's text is no longer the one read: it is read again, and ours found in it as read.
    QTest::newRow("another event added") << DeskHead + OurEvent + OddEvent + DeskTail << DeskHead + OddEvent + DeskTail << 0;
    // chopped(15) drops DeskTail's "END:VCALENDAR\r\n" (13 characters plus CRLF), so ours now
    // follows their task, and a new END:VCALENDAR follows ours. The result of the cut equals
    // DeskHead + DeskTail.
    QTest::newRow("ours moved to the end") << DeskHead + DeskTail.chopped(15) + OurEvent + "END:VCALENDAR\r\n"
                                           << DeskHead + DeskTail << 0;
    // Ours as read is no longer there: what stands there now is another program's, and stays.
    QTest::newRow("ours edited there") << DeskHead + edited + DeskTail << DeskHead + edited + DeskTail << 1;
    // Nothing of ours is there any more: the removal is done, by another program.
    QTest::newRow("ours taken out there") << DeskHead + DeskTail << DeskHead + DeskTail << 0;
    // An empty changed means the file is deleted. Reading it back gives empty bytes, and no
    // failure is counted.
    QTest::newRow("the file removed") << QByteArray() << QByteArray() << 0;
    // Their copy of ours, differing only in a control character that libical drops from what it
    // writes: ours is told from it by the text as read.
    const QByteArray theirCopy = QByteArray(OurEvent).replace("<Created from QVRY>", "<Created fro\bm QVRY>");
    // Their near-copy comes first and stays; ours, the second, is the one cut.
    QTest::newRow("their copy alike but for a control character")
        << DeskHead + theirCopy + OurEvent + DeskTail << DeskHead + theirCopy + DeskTail << 0;
}

void TestALLocalCalendarStore::testRemovingFromAFileChangedSinceRead()
{
    QFETCH(QByteArray, changed);
    QFETCH(QByteArray, left);
    QFETCH(int, failed);
    writeCalendar(QStringLiteral("shared"), "Shared");
    const QString path =
        writeItem(QStringLiteral("shared"), QStringLiteral("Personal.ics"), DeskHead + OurEvent + DeskTail);
    QList<ALCalendarEventPtr> ours;
    // A store-wide query with no window, filtered down to ours.
    for (const ALCalendarEventPtr& event : m_store->Events({}, {}).value_or(QList<ALCalendarEventPtr>()))
        if (event->uid() == QLatin1String("ours-5b1e@quillory"))
            ours << event;
    QCOMPARE(ours.size(), 1);
    // An empty row means the file was deleted rather than rewritten.
    if (changed.isEmpty())
        QVERIFY(QFile::remove(path));
    else
        writeItem(QStringLiteral("shared"), QStringLiteral("Personal.ics"), changed);

    m_store->RemoveEvents(ours + ours); // named twice, it goes once
    QCOMPARE(contents(path), left);
    QCOMPARE(m_store->failedChanges(), failed);
    if (failed)
        QCOMPARE(m_store->lastFailure(), QStringLiteral("the calendar file %1 was left as it is").arg(path));
}

void TestALLocalCalendarStore::testCutKeepsTheLinesAroundIt_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("tail");
    // A calendar header whose lines end with CR alone.
    const QByteArray head = "BEGIN:VCALENDAR\rVERSION:2.0\rX-WR-CALNAME:Personal\r";
    // The line after ours is empty, ended by LF: it must not join the CR that ends the line before
    // ours into one line ending, or the folded line after it would become part of the calendar's name.
    QTest::newRow("CR alone before ours, an empty line after it, then a folded line")
        << head << "\n and family\n" + withLf(OddEvent) + "END:VCALENDAR\n";
    QTest::newRow("CR alone before ours, an empty line after it, then their event")
        << head << "\n" + withLf(OddEvent) + "END:VCALENDAR\n";
    // No empty line follows ours here: the tail starts with their event, also ended by CR alone.
    QTest::newRow("CR alone before and after ours") << head << withCr(OddEvent) + "END:VCALENDAR\r";
    // The same header with CRLF, followed by an empty LF line after ours.
    QTest::newRow("CR LF before ours, an empty line after it")
        << QByteArray(head).replace('\r', "\r\n") << "\n" + withLf(OddEvent) + "END:VCALENDAR\n";
}

void TestALLocalCalendarStore::testCutKeepsTheLinesAroundIt()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, tail);
    writeCalendar(QStringLiteral("shared"), "Shared");
    // Ours, with LF endings, sits between a head and a tail whose endings differ from its own.
    const QString path = writeItem(QStringLiteral("shared"), QStringLiteral("Personal.ics"), head + withLf(OurEvent) + tail);
    const ALCalendarEventPtr ours = m_store->EventWithUID(QStringLiteral("ours-5b1e@quillory"), QDateTime());
    QVERIFY(ours);

    ours->Delete();
    QVERIFY(!m_store->EventWithUID(QStringLiteral("ours-5b1e@quillory"), QDateTime()));
    const QByteArray rest = contents(path);
    // Head and tail survive byte for byte at the ends of the file.
    QVERIFY2(rest.startsWith(head) && rest.endsWith(tail), rest.constData());
    // The file must split into exactly head's lines followed by tail's. Here head gives
    // "BEGIN:VCALENDAR", "VERSION:2.0", "X-WR-CALNAME:Personal"; in the first row tail starts with
    // "", " and family". If head's CR and tail's LF met as one ending, that empty line would
    // vanish.
    QCOMPARE(linesOf(rest), linesOf(head) + linesOf(tail));
    // Their event still reads back after the cut.
    QCOMPARE(m_store->EventWithUID(QStringLiteral("odd-1@elsewhere"), QDateTime())->title(), QStringLiteral("Odd one"));
}

void TestALLocalCalendarStore::testMovedEventLeavesTheOthersOfItsFile()
{
    // Ours moves to another calendar: its old file keeps everything else, the new one holds ours alone.
    writeCalendar(QStringLiteral("shared"), "Shared");
    const QString path = writeItem(QStringLiteral("shared"), QStringLiteral("Personal.ics"), DeskHead + OurEvent + DeskTail);
    const ALCalendarEventPtr ours = m_store->EventWithUID(QStringLiteral("ours-5b1e@quillory"), QDateTime());
    QVERIFY(ours);
    // Ours is moved to work and saved there.
    ours->setCalendar(m_store->CalendarWithUID(QStringLiteral("work")));
    ours->Save();

    // The old file keeps everything but ours, byte for byte.
    QCOMPARE(contents(path), DeskHead + DeskTail);
    QCOMPARE(m_store->EventWithUID(QStringLiteral("ours-5b1e@quillory"), QDateTime())->calendar()->uid(),
             QStringLiteral("work"));
    const QDir work(QDir(Paths::calendarsDir()).filePath(QStringLiteral("work")));
    QStringList files = work.entryList({QStringLiteral("*.ics")}, QDir::Files);
    // Leaving out init's two files, work must hold exactly one new file.
    files.removeAll(QStringLiteral("event.ics"));
    files.removeAll(QStringLiteral("task.ics"));
    QCOMPARE(files.size(), 1);
    const QByteArray moved = contents(work.filePath(files.first()));
    // The new file holds ours and neither of the other events that shared its old file.
    QVERIFY2(moved.contains("UID:ours-5b1e@quillory") && !moved.contains("planning-7f3a@desk")
                 && !moved.contains("taxes@desk"),
             moved.constData());
}

void TestALLocalCalendarStore::testFilesThatAreNotFilesAreNotWaitedOn()
{
    // A calendar file and a calendar's title that link to a pipe nobody writes to.
    const NamedPipe pipe(m_home->filePath(QStringLiteral("calendar.pipe")));
    QVERIFY(pipe.made());
    const QString link = QDir(Paths::calendarsDir()).filePath(QStringLiteral("home/pipe.ics"));
    // A .ics entry in home that links to the pipe.
    QVERIFY(QFile::link(pipe.path(), link));
    const QString title = QDir(Paths::calendarsDir()).filePath(QStringLiteral("travel/displayname"));
    QVERIFY(QFile::remove(title));
    // travel's title file is replaced by a link to the pipe.
    QVERIFY(QFile::link(pipe.path(), title));

    m_store->watchForOutsideChanges(); // reads every calendar file, on the window's thread
    // The pipe gives no events, and the three regular files are still read.
    QCOMPARE(titles(m_store->Events({}, {})), (QStringList{"Event in home", "Event in travel", "Event in work"}));
    // The title falls back to the folder name "travel", not the "TRAVEL" init wrote.
    QCOMPARE(m_store->CalendarWithUID(QStringLiteral("travel"))->title(), QStringLiteral("travel"));
    // Only the .ics link is reported as unread, with the reason why; the title link is not listed.
    QCOMPARE(m_store->unreadFiles(), QStringList{link + QStringLiteral(" (it is not a regular file)")});
    QVERIFY2(!pipe.stuck(), "the store waited for a writer to the pipe");
}

void TestALLocalCalendarStore::testSaveLooksAgainBeforeReplacing()
{
    writeCalendar(QStringLiteral("shared"), "Shared");
    const QString path =
        writeItem(QStringLiteral("shared"), QStringLiteral("Personal.ics"), DeskHead + OurEvent + DeskTail);
    const ALCalendarEventPtr ours = m_store->EventWithUID(QStringLiteral("ours-5b1e@quillory"), QDateTime());
    QVERIFY(ours);
    // Another program's save lands between the save's read of the file and its write.
    bool theirSave = false;
    // The hook gets the path of each file as the store reads it. std::exchange makes the other
    // program's write happen only on the first read of Personal.ics.
    ALLocalCalendarStore::afterReadForTests([&](const QString& read) {
        if (read == path && !std::exchange(theirSave, true))
            writeItem(
                QStringLiteral("shared"), QStringLiteral("Personal.ics"), DeskHead + OurEvent + OddEvent + DeskTail);
    });
    ours->setTitle(QStringLiteral("example.com renewed"));
    ours->Save();

    // Confirms that the hook ran, so the race actually took place.
    QVERIFY(theirSave);
    // The changed file counts as no failure.
    QCOMPARE(m_store->failedChanges(), 0);
    const QByteArray now = contents(path);
    // The file holds both our new title and their event, so the save read the file again and kept
    // their addition.
    QVERIFY(now.contains("SUMMARY:example.com renewed"));
    QVERIFY(now.contains(OddEvent));
}

void TestALLocalCalendarStore::testTitleIsTheFirstLine_data()
{
    QTest::addColumn<QByteArray>("titleFile");
    QTest::addColumn<QString>("title"); // the folder's name, "a1b2c3", when the file names none
    QTest::newRow("line break at the end") << QByteArray("Domains\n") << QStringLiteral("Domains");
    // As vdirsyncer and khal write it.
    QTest::newRow("no line break at the end") << QByteArray("Domains") << QStringLiteral("Domains");
    // Spaces and tabs around the title are dropped.
    QTest::newRow("no line break, blanks around") << QByteArray("  Domains\t") << QStringLiteral("Domains");
    QTest::newRow("CRLF") << QByteArray("Domains\r\n") << QStringLiteral("Domains");
    // Only the first line counts as the title.
    QTest::newRow("more lines") << QByteArray("Domains\r\nsecond line") << QStringLiteral("Domains");
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("a1b2c3");
    // An empty first line gives the folder name, even though the second line holds text.
    QTest::newRow("blank first line") << QByteArray("\nDomains\n") << QStringLiteral("a1b2c3");
    QTest::newRow("blanks only, no line break") << QByteArray(" \t ") << QStringLiteral("a1b2c3");
}

void TestALLocalCalendarStore::testTitleIsTheFirstLine()
{
    QFETCH(QByteArray, titleFile);
    QFETCH(QString, title);
    // Only a title file is written, with no .ics, in a folder made after the store.
    m_home->writeFile(QDir(relativeRoot()).filePath(QStringLiteral("a1b2c3/displayname")), titleFile);
    const ALCalendarPtr calendar = m_store->CalendarWithUID(QStringLiteral("a1b2c3"));
    QVERIFY(calendar);
    QCOMPARE(calendar->title(), title);
    // The list of calendars shows it under that title too.
    QStringList listed;
    // The list of all calendars must show the same title.
    for (const ALCalendarPtr& c : m_store->Calendars().value_or(QList<ALCalendarPtr>()))
        listed << c->title();
    QVERIFY2(listed.contains(title), qPrintable(listed.join(u',')));
}

void TestALLocalCalendarStore::testUnreadableCalendarTakesNothing_data()
{
    QTest::addColumn<int>("mode");
    // Modes in chmod's octal form for the folder's owner: 0000 gives no rights, 0300 gives write
    // and search without read, 0600 gives read and write without search.
    QTest::newRow("no rights") << 0000;
    QTest::newRow("entered but not listed") << 0300;
    QTest::newRow("listed but not entered") << 0600;
}

void TestALLocalCalendarStore::testUnreadableCalendarTakesNothing()
{
    // A calendar whose folder cannot be listed may hold items unseen: it gives no list, and a new
    // event or task saved into it is refused, the failure naming the folder and why.
    QFETCH(int, mode);
    const QString folder = QDir(Paths::calendarsDir()).filePath(QStringLiteral("work"));
    const QByteArray folderName = QFile::encodeName(folder);
    const ALCalendarPtr work = m_store->CalendarWithUID(QStringLiteral("work"));
    QVERIFY(work);
    // The folder can be written before its mode is changed.
    QVERIFY(work->isEditable());
    QVERIFY(::chmod(folderName.constData(), mode_t(mode)) == 0);
    // Gives the owner's rights back if a check below returns early.
    auto restore = qScopeGuard([&] { ::chmod(folderName.constData(), 0700); });
    {
        // Root reads any folder whatever its mode; the user whose folder it is does not.
        const FileModesHold modes;
        QVERIFY(!work->isEditable());
        // Neither query returns a list for a folder that cannot be listed.
        QVERIFY(!work->Events({}, {}));
        QVERIFY(!work->Tasks());
        const ALCalendarEventPtr event = work->CreateEvent();
        event->setTitle(QStringLiteral("New event"));
        event->setStartDate(utc(QStringLiteral("2026-03-11T09:00:00Z")));
        // The event save is expected to be refused.
        event->Save();
        const ALCalendarTaskPtr task = work->CreateTask();
        task->setTitle(QStringLiteral("New task"));
        // The task save is likewise expected to be refused.
        task->Save();
    }
    // One failure for the event and one for the task.
    QCOMPARE(m_store->failedChanges(), 2);
    // The message names the folder and the system's text for EACCES.
    QCOMPARE(m_store->lastFailure(), folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EACCES)));
    // The guard is dismissed so the restore below is done here, where its result is checked.
    restore.dismiss();
    QVERIFY(::chmod(folderName.constData(), 0700) == 0);
    // Hidden files are listed too, so any file the refused saves left behind would show up here.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{"displayname", "event.ics", "task.ics"}));
    // With the rights back, the calendar lists its own event and task again.
    QCOMPARE(titles(work->Events({}, {})), QStringList{"Event in work"});
    QCOMPARE(titles(work->Tasks()), QStringList{"Task in work"});
}

// Runs without a GUI application but with an event loop, which the QTRY checks and the watcher
// need.
QTEST_GUILESS_MAIN(TestALLocalCalendarStore)
#include "TestALLocalCalendarStore.moc"
