#include "mainwindow/TestwinMainRunFixture.h"

#include "calendar/CalendarSync.h"
#include "mainwindow/winMain.h"
#include "platform/ALCalendar.h"
#include "platform/ALCalendarItem.h"
#include "platform/ALCalendarKit.h"
#include "platform/ALLocalCalendarStore.h"
#include "platform/DateText.h"
#include "platform/Paths.h"
#include "platform/UserMessages.h"
#include "store/Globals.h"
#include "support/ChildProcess.h"
#include "support/TempHome.h"
#include "support/TestPython.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTest>
#include <QTimer>

#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

using Domains = QList<CalendarSync::Domain>;

// Splits on CRLF, the line end iCalendar files use; a file that will not open gives an empty list,
// so the line checks after it fail.
QStringList fileLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
}

// "title|first day|last day" of every event in the store, sorted.
QStringList eventsOf(ALCalendarStore& store)
{
    // Null bounds on both ends ask for every event; a store that yields no list gives no rows.
    // Each row also carries the notes as a fourth field, which is how the sync's marker shows in
    // expected rows.
    QStringList rows;
    for (const ALCalendarEventPtr& e : store.Events(QDateTime(), QDateTime()).value_or(QList<ALCalendarEventPtr>()))
        rows << e->title() + QLatin1Char('|') + e->startDate().date().toString(Qt::ISODate) + QLatin1Char('|')
                    + e->endDate().date().toString(Qt::ISODate) + QLatin1Char('|') + e->notes();
    // Sorted so the order the store reads its files in never changes a comparison.
    rows.sort();
    return rows;
}

// A store that fails in the middle of a query.
class BrokenStore : public ALCalendarStore
{
public:
    // Both queries throw; run is expected to catch this and return "The calendar sync stopped: "
    // followed by the exception's text.
    ALCalendarList Calendars() override { throw std::runtime_error("disk gone"); }
    ALCalendarEventList Events(const QDateTime&, const QDateTime&) override { throw std::runtime_error("disk gone"); }
};

// The real store, noting which threads read it.
class ThreadNotingStore : public ALCalendarStore
{
public:
    // Forwards every call to the wrapped store; Calendars, CalendarWithUID, Events and
    // RemoveEvents first note the calling thread, while the three failure queries forward without
    // noting.
    explicit ThreadNotingStore(std::shared_ptr<ALCalendarStore> inner)
        : m_inner(std::move(inner))
    {}
    ALCalendarList Calendars() override
    {
        note();
        return m_inner->Calendars();
    }
    ALCalendarPtr CalendarWithUID(const QString& uid) override
    {
        note();
        return m_inner->CalendarWithUID(uid);
    }
    ALCalendarEventList Events(const QDateTime& start, const QDateTime& end) override
    {
        note();
        return m_inner->Events(start, end);
    }
    void RemoveEvents(QList<ALCalendarEventPtr> events) override
    {
        note();
        m_inner->RemoveEvents(std::move(events));
    }
    int failedChanges() const override { return m_inner->failedChanges(); }
    QString lastFailure() const override { return m_inner->lastFailure(); }
    QStringList unreadFiles() const override { return m_inner->unreadFiles(); }
    QList<QThread*> readers() const
    {
        // The mutex guards m_readers because the sync notes threads from another thread while the
        // test reads the list on its own.
        std::lock_guard lock(m_mutex);
        return m_readers;
    }

private:
    void note()
    {
        std::lock_guard lock(m_mutex);
        m_readers << QThread::currentThread();
    }
    std::shared_ptr<ALCalendarStore> m_inner;
    mutable std::mutex m_mutex;
    QList<QThread*> m_readers;
};

// Records each notification as "verb uid" in arrival order, so a duplicate registration shows as a
// duplicate entry.
class CountingObserver : public ALCalendarEventObserver
{
public:
    QStringList calls;
    void EventChanged(ALCalendarStore*, const QString& uid) override { calls << "changed " + uid; }
    void EventAdded(ALCalendarStore*, const QString& uid) override { calls << "added " + uid; }
    void EventDeleted(ALCalendarStore*, const QString& uid) override { calls << "deleted " + uid; }
};

} // namespace

// The calendar store over iCalendar files and the expiry-date sync that writes into it.
class TestCalendarSync : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testAllDayEventFile();
    void testSyncReplacesOnlyOurEvents();
    void testEventDayInTheLocalesOwnForm_data();
    void testEventDayInTheLocalesOwnForm();
    void testFilesReadByAnotherReader();
    void testReturnFormattedTextDate_data();
    void testReturnFormattedTextDate();
    void testTarget_data();
    void testTarget();
    void testFailureEndsRunWithMessage();
    void testSheetRunsOnCopyOfRecords();
    void testSheetClosesWhenStoreCannotStart();
    void testSheetReadsNoCalendarOnTheWindowsThread();
    void testObserversAndComparison();

private:
    std::unique_ptr<TempHome> m_home;
    // Shared so a ThreadNotingStore can wrap the same store the tests then read directly.
    std::shared_ptr<ALLocalCalendarStore> m_store;
    RunStart m_start;
    // Guarded, so cleanup's delete finds null when the window is already gone.
    QPointer<winMain> m_window;

    ALCalendarPtr calendar() { return m_store->CalendarWithUID(ALCalendarKit::DefaultCalendarFolder); }
    QString calendarDir() const { return QDir(Paths::calendarsDir()).filePath(ALCalendarKit::DefaultCalendarFolder); }
    // A fixed "now" of noon on 1 June 2026 makes the run independent of the clock; the progress
    // counter is local and discarded.
    QString sync(const Domains& domains)
    {
        std::atomic<qint64> progress{0};
        return CalendarSync::run(m_store,
                                 {domains, ALCalendarKit::DefaultCalendarFolder, QDateTime(QDate(2026, 6, 1), QTime(12, 0))},
                                 progress);
    }
    // A timed one-hour event, 9:00 to 10:00, not all-day; its notes decide whether the sync treats
    // it as one of its own.
    void addForeign(const QString& title, const QString& notes, const QDate& day)
    {
        ALCalendarEventPtr e = calendar()->CreateEvent();
        e->setTitle(title);
        e->setNotes(notes);
        e->setStartDate(QDateTime(day, QTime(9, 0)));
        e->setEndDate(QDateTime(day, QTime(10, 0)));
        e->Save();
    }
};

void TestCalendarSync::init()
{
    // HOME goes first so Paths::calendarsDir points inside it, and the kit is reset before the
    // store is made there.
    m_home = std::make_unique<TempHome>();
    ALCalendarKit::resetForTests();
    UserMessages::clearShown();
    m_store = ALLocalCalendarStore::create(Paths::calendarsDir());
    QVERIFY(m_store->ensureDefaultCalendar(ALCalendarKit::DefaultCalendarFolder, ALCalendarKit::DefaultCalendarTitle));
}

void TestCalendarSync::cleanup()
{
    // deleting the null a gone window leaves in the QPointer does nothing.
    delete m_window.data();
    // The store is released before the kit is reset and before its folder is removed with the
    // HOME.
    m_store.reset();
    ALCalendarKit::resetForTests();
    m_home.reset();
}

void TestCalendarSync::testAllDayEventFile()
{
    ALCalendarEventPtr e = calendar()->CreateEvent();
    e->setTitle(QStringLiteral("example.com Expires"));
    e->setNotes(CalendarSync::Marker);
    const QDateTime day(QDate(2027, 3, 15), QTime(0, 0));
    e->setStartDate(day);
    e->setEndDate(day);
    e->setIsAllDay(true);
    // CreateEvent alone adds nothing to the store; only Save writes the file.
    QVERIFY(m_store->Events({}, {})->isEmpty()); // nothing in the store before Save
    e->Save();

    const QStringList files = QDir(calendarDir()).entryList({"*.ics"}, QDir::Files);
    QCOMPARE(files.size(), 1);
    const QStringList lines = fileLines(QDir(calendarDir()).filePath(files[0]));
    QVERIFY(lines.contains(QStringLiteral("DTSTART;VALUE=DATE:20270315")));
    // All-day DTEND is exclusive: a start of 15 March is written with an end of 16 March, and read
    // back as ending on the 15th.
    QVERIFY(lines.contains(QStringLiteral("DTEND;VALUE=DATE:20270316"))); // the day after: exclusive
    QVERIFY(lines.contains(QStringLiteral("SUMMARY:example.com Expires")));
    // Read back, the event ends on the day it starts, as the program thinks of it.
    QCOMPARE(eventsOf(*m_store),
             QStringList{QStringLiteral("example.com Expires|2027-03-15|2027-03-15|<Created from QVRY>")});
    // A fresh object read from the file, compared with the one that wrote it.
    const ALCalendarEventPtr back = m_store->Events({}, {})->first();
    QVERIFY(back->isAllDay());
    QCOMPARE(back->compare(e), 0); // another object, the same event
    QVERIFY(back.get() != e.get());
}

void TestCalendarSync::testSyncReplacesOnlyOurEvents()
{
    // Three events not made by this sync run: no marker, the marker inside longer notes, and the
    // marker in capitals. The expected rows keep the first two and drop the third, so notes equal
    // to the marker, letter case aside, mark an event as the sync's own.
    addForeign(QStringLiteral("Dentist"), QString(), QDate(2026, 7, 1));
    addForeign(QStringLiteral("Notes mention us"), CalendarSync::Marker + QStringLiteral(" and more"), QDate(2026, 7, 2));
    addForeign(QStringLiteral("Old run, other case"), CalendarSync::Marker.toUpper(), QDate(2026, 7, 3));
    // Past and far-future dates each get an event, "Not Found" gets none, "03/04/2028" lands on 4
    // March 2028, and the duplicate domain gets two events.
    const Domains domains{{"soon.example", "2027-03-15"},
                          {"long-gone.example", "2001-01-02"},
                          {"far-ahead.example", "2045-12-31"},
                          {"unknown.example", "Not Found"},
                          {"twice.example", "03/04/2028"},
                          {"twice.example", "03/04/2028"}};
    QCOMPARE(sync(domains), QString());
    const QStringList first = eventsOf(*m_store);
    // Running again replaces its own events rather than adding more, so both reads match.
    QCOMPARE(sync(domains), QString()); // a second run adds nothing
    const QStringList second = eventsOf(*m_store);
    QCOMPARE(second, first);
    const QString m = CalendarSync::Marker;
    QStringList expected{"Dentist|2026-07-01|2026-07-01|",
                         "Notes mention us|2026-07-02|2026-07-02|" + m + " and more",
                         "far-ahead.example Expires|2045-12-31|2045-12-31|" + m,
                         "long-gone.example Expires|2001-01-02|2001-01-02|" + m,
                         "soon.example Expires|2027-03-15|2027-03-15|" + m,
                         "twice.example Expires|2028-03-04|2028-03-04|" + m,
                         "twice.example Expires|2028-03-04|2028-03-04|" + m};
    expected.sort();
    QCOMPARE(second, expected);
}

void TestCalendarSync::testEventDayInTheLocalesOwnForm_data()
{
    QTest::addColumn<QString>("locale");
    for (const char* locale : {"en_US", "en_GB", "fr_FR", "de_DE", "ja_JP", "sk_SK", "hu_HU"})
        QTest::newRow(locale) << QString::fromLatin1(locale);
}

void TestCalendarSync::testEventDayInTheLocalesOwnForm()
{
    // The event stands on the day the expiry field shows; a text that is no date (digits from an
    // input method) gets no event, not one on some other day.
    QFETCH(QString, locale);
    // Two dates written in the locale's own display form, plus a text with wide digits that must
    // give no event at all.
    const QLocale written(locale);
    const Domains domains{{"january.example", DateText::toDisplay(QDate(2031, 1, 5), written)},
                          {"december.example", DateText::toDisplay(QDate(2030, 12, 3), written)},
                          {"wide.example", QString::fromUtf8("05.01.２０３１")}};
    // The sync reads dates in the default locale; it is put back to C before the QCOMPARE, which
    // returns on failure, so later rows never run in the row's locale.
    QLocale::setDefault(written);
    const QString result = sync(domains);
    QLocale::setDefault(QLocale::c());
    QCOMPARE(result, QString());
    const QString m = CalendarSync::Marker;
    QCOMPARE(eventsOf(*m_store), (QStringList{"december.example Expires|2030-12-03|2030-12-03|" + m,
                                              "january.example Expires|2031-01-05|2031-01-05|" + m}));
}

void TestCalendarSync::testFilesReadByAnotherReader()
{
    addForeign(QStringLiteral("Dentist"), QString(), QDate(2026, 7, 1));
    // Two synced domains plus the foreign event: three rows expected from Python.
    QCOMPARE(sync({{"soon.example", "2027-03-15"}, {"far-ahead.example", "2045-12-31"}}), QString());
    // Every file parses with Python's icalendar, with its dates and titles as written.
    const QString script = QStringLiteral(
        "import sys, glob, icalendar\n"
        "rows = []\n"
        "for path in glob.glob(sys.argv[1] + '/*.ics'):\n"
        "    cal = icalendar.Calendar.from_ical(open(path, 'rb').read())\n"
        "    for ev in cal.walk('VEVENT'):\n"
        "        end = ev.get('DTEND')\n"
        "        rows.append('%s|%s|%s' % (ev.get('SUMMARY'), ev.decoded('DTSTART').isoformat(),\n"
        "                    ev.decoded('DTEND').isoformat() if end else '-'))\n"
        "print('\\n'.join(sorted(rows)))\n");
    const QString interpreter = TestPython::find({QStringLiteral("icalendar")});
    // Fails rather than skips when no interpreter with the module is found.
    QVERIFY2(!interpreter.isEmpty(), "no python3 on PATH has icalendar (python3-icalendar)");
    QProcess python;
    endWithTheTest(python);
    python.start(interpreter, {QStringLiteral("-c"), script, calendarDir()});
    QVERIFY(python.waitForFinished(30000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    const QStringList rows = QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    QCOMPARE(rows.size(), 3);
    // The foreign event is timed, so its start decodes to a date-time; only the day and the "T"
    // are checked.
    QVERIFY(rows[0].startsWith(QStringLiteral("Dentist|2026-07-01T")));
    // All-day: the decoded end is the next day, the exclusive end written to the file.
    QCOMPARE(rows[1], QStringLiteral("far-ahead.example Expires|2045-12-31|2046-01-01"));
    QCOMPARE(rows[2], QStringLiteral("soon.example Expires|2027-03-15|2027-03-16"));
}

void TestCalendarSync::testReturnFormattedTextDate_data()
{
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<bool>("withTime");
    QTest::addColumn<QString>("text");
    const QDateTime morning(QDate(2027, 3, 5), QTime(7, 8, 9));
    QTest::newRow("date") << morning << false << "20270305";
    QTest::newRow("date and time") << morning << true << "20270305T070809";
    QTest::newRow("evening") << QDateTime(QDate(2031, 12, 31), QTime(23, 59, 58)) << true << "20311231T235958";
    // A three-digit year is written with no padding: 987-06-01 gives "9870601".
    QTest::newRow("year before 1000") << QDateTime(QDate(987, 6, 1), QTime(0, 0)) << false << "9870601";
    // An invalid date gives empty text whether or not the time is asked for.
    QTest::newRow("no date") << QDateTime() << false << "";
    QTest::newRow("no date, with time") << QDateTime() << true << "";
}

void TestCalendarSync::testReturnFormattedTextDate()
{
    QFETCH(QDateTime, date);
    QFETCH(bool, withTime);
    QFETCH(QString, text);
    QCOMPARE(winMain::returnFormattedTextDate(date, withTime), text);
}

void TestCalendarSync::testTarget_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("expected"); // uid of the target, empty for none
    QTest::newRow("uid") << "work" << "work";
    // The setting matches a title in other letter case; of the two calendars titled "Shared",
    // alpha wins even though zeta was saved first.
    QTest::newRow("title in other case") << "SHARED" << "alpha";
    QTest::newRow("uid in other case") << "WORK" << "work";
    QTest::newRow("none chosen") << "" << "";
    // A setting matching no uid or title gives no target.
    QTest::newRow("gone") << "nowhere" << "";
}

void TestCalendarSync::testTarget()
{
    QFETCH(QString, setting);
    QFETCH(QString, expected);
    QVERIFY(m_store->saveCalendar(QStringLiteral("work"), QStringLiteral("Work")));
    // Two calendars with one title: the first in the store's order wins.
    QVERIFY(m_store->saveCalendar(QStringLiteral("zeta"), QStringLiteral("Shared")));
    QVERIFY(m_store->saveCalendar(QStringLiteral("alpha"), QStringLiteral("Shared")));
    const ALCalendarPtr target = CalendarSync::findTarget(*m_store, setting);
    // No target compares as an empty uid, the expected value for the last two rows.
    QCOMPARE(target ? target->uid() : QString(), expected);
}

void TestCalendarSync::testFailureEndsRunWithMessage()
{
    std::atomic<qint64> progress{0};
    const CalendarSync::Input input{{{"a.example", "2027-01-01"}}, QStringLiteral("quillory"), QDateTime::currentDateTime()};
    // No store at all ends the run with a message rather than a crash.
    QVERIFY(CalendarSync::run(nullptr, input, progress).contains(QStringLiteral("could not be opened")));
    QCOMPARE(CalendarSync::run(std::make_shared<BrokenStore>(), input, progress),
             QStringLiteral("The calendar sync stopped: disk gone"));
    // A chosen calendar that is gone is told too.
    const CalendarSync::Input gone{{{"a.example", "2027-01-01"}}, QStringLiteral("missing"), QDateTime::currentDateTime()};
    // A calendar setting that names nothing in the store also ends the run with a message.
    QVERIFY(CalendarSync::run(m_store, gone, progress).contains(QStringLiteral("could not be found")));
}

void TestCalendarSync::testSheetRunsOnCopyOfRecords()
{
    m_window = m_start.open();
    addDomain(m_window, QStringLiteral("one.example"));
    addDomain(m_window, QStringLiteral("two.example"));
    // The two added domains sit at indices 1 and 2 of the records.
    m_window->library().myDomains[1].expiration = QStringLiteral("2027-05-01");
    m_window->library().myDomains[2].expiration = QStringLiteral("2027-05-02");
    // The default calendar's title, which findTarget matches, so the sheet writes into the
    // calendar the test reads.
    Globals::theCalendar = ALCalendarKit::DefaultCalendarTitle;
    // The library changes under the running sheet (a re-read, an edit): the run keeps its copy.
    QTimer::singleShot(0, m_window, [w = m_window] {
        w->library().myDomains.resize(1);
        w->library().myDomains.append(qvryDomain());
    });
    m_window->iCalStuff();
    QVERIFY(UserMessages::shown().isEmpty());
    QStringList titles;
    for (const QString& row : eventsOf(*m_store))
        titles << row.section(QLatin1Char('|'), 0, 0);
    QCOMPARE(titles, (QStringList{"one.example Expires", "two.example Expires"}));
}

void TestCalendarSync::testSheetClosesWhenStoreCannotStart()
{
    // The data folder is taken by a file: the store cannot start, and the quit must still go on.
    QVERIFY(QDir(Paths::dataDir()).removeRecursively());
    m_home->writeFile(QStringLiteral(".local/share/Quillory"), "not a folder");
    m_window = m_start.open();
    addDomain(m_window, QStringLiteral("one.example"));
    m_window->iCalStuff();
    // The sheet still returns, and tells the user the sync failed.
    QCOMPARE(UserMessages::lastShown().title, QStringLiteral("The Expiration Dates Could Not Be Synced"));
}

void TestCalendarSync::testSheetReadsNoCalendarOnTheWindowsThread()
{
    // A calendar another program exported, our event of an earlier run among theirs: reading it
    // takes a while, and the window must go on painting meanwhile.
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Desk//EN\r\n";
    for (int n = 0; n < 3000; ++n)
        text += "BEGIN:VEVENT\r\nUID:desk-" + QByteArray::number(n) + "@desk\r\nDTSTAMP:20260101T000000Z\r\n"
                "DTSTART:20270915T100000Z\r\nSUMMARY:Meeting\r\nEND:VEVENT\r\n";
    text += "BEGIN:VEVENT\r\nUID:old@quillory\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20270101\r\n"
            "SUMMARY:one.example Expires\r\nDESCRIPTION:<Created from QVRY>\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    m_home->writeFile(QDir(m_home->path()).relativeFilePath(QDir(calendarDir()).filePath(QStringLiteral("Export.ics"))),
                      text);
    // The wrapper shares m_store, so the events it writes are read back below from m_store
    // directly.
    const auto store = std::make_shared<ThreadNotingStore>(m_store);
    ALCalendarKit::useStoreForTests(store);

    m_window = m_start.open();
    addDomain(m_window, QStringLiteral("one.example"));
    m_window->library().myDomains[1].expiration = QStringLiteral("2027-05-01");
    Globals::theCalendar = ALCalendarKit::DefaultCalendarTitle;
    m_window->iCalStuff();

    QVERIFY(UserMessages::shown().isEmpty());
    // The store was read, and never on the test's thread, which runs the window.
    QVERIFY(!store->readers().isEmpty());
    QVERIFY(!store->readers().contains(QThread::currentThread()));
    // The earlier run's 2027-01-01 event is gone; only the new date remains among the "Expires"
    // rows.
    QCOMPARE(eventsOf(*m_store).filter(QStringLiteral("Expires")),
             QStringList{"one.example Expires|2027-05-01|2027-05-01|" + CalendarSync::Marker});
}

void TestCalendarSync::testObserversAndComparison()
{
    auto observer = std::make_shared<CountingObserver>();
    m_store->AddEventObserver(observer);
    // Registered twice, so each change is told twice.
    m_store->AddEventObserver(observer); // listed twice: told twice
    ALCalendarEventPtr e = calendar()->CreateEvent();
    e->setStartDate(QDateTime(QDate(2027, 1, 1), QTime(8, 0)));
    e->Save();
    const QString uid = e->uid();
    QCOMPARE(observer->calls, (QStringList{"added " + uid, "added " + uid}));
    // After one removal the change and the delete each come once, so removal takes away a single
    // registration.
    m_store->RemoveEventObserver(observer);
    e->setTitle(QStringLiteral("changed"));
    e->Save();
    e->Delete();
    QCOMPARE(observer->calls.mid(2), (QStringList{"changed " + uid, "deleted " + uid}));
    QVERIFY(m_store->Events({}, {})->isEmpty());
    // Calendars compare by uid, letter case counting; nothing equals no calendar.
    QCOMPARE(calendar()->compare(calendar()), 0);
    // Any calendar compares greater than no calendar.
    QCOMPARE(calendar()->compare(nullptr), 1);
    QVERIFY(m_store->saveCalendar(QStringLiteral("QUILLORY2"), QStringLiteral("x")));
    QVERIFY(calendar()->compare(m_store->CalendarWithUID(QStringLiteral("QUILLORY2"))) != 0);
    // A calendar uid never names a folder outside the store.
    QVERIFY(!m_store->CalendarWithUID(QStringLiteral("../..")));
    QVERIFY(!m_store->saveCalendar(QStringLiteral("../escape"), QStringLiteral("x")));
}

QTEST_MAIN(TestCalendarSync)
#include "TestCalendarSync.moc"
