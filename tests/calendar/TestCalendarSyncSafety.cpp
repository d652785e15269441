#include "calendar/CalendarSync.h"
#include "platform/ALCalendar.h"
#include "platform/ALCalendarItem.h"
#include "platform/ALCalendarKit.h"
#include "platform/ALLocalCalendarStore.h"
#include "platform/Paths.h"
#include "platform/SafeFileWriter.h"
#include "support/ChildProcess.h"
#include "support/EndlessDevice.h"
#include "support/FileModesHold.h"
#include "support/NamedPipe.h"
#include "support/SmallDisk.h"
#include "support/TempHome.h"
#include "support/TestPython.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

// "calendar|title|day" of every event in the store, sorted.
QStringList eventsOf(ALCalendarStore& store)
{
    QStringList rows;
    // One year, so a repeating event shows once.
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
    const QDateTime end(QDate(2027, 12, 31), QTime(0, 0));
    for (const ALCalendarEventPtr& e : store.Events(start, end).value_or(QList<ALCalendarEventPtr>()))
        rows << e->calendar()->uid() + QLatin1Char('|') + e->title() + QLatin1Char('|')
                    + e->startDate().date().toString(Qt::ISODate);
    rows.sort();
    return rows;
}

// A calendar file as another calendar program writes it: its own time zone, our event of an
// earlier run, a birthday of the user's that repeats and an appointment, in one VCALENDAR.
const QByteArray ForeignFile = "BEGIN:VCALENDAR\r\n"
                               "VERSION:2.0\r\n"
                               "PRODID:-//Other Vendor//Other Calendar 9.1//EN\r\n"
                               "BEGIN:VTIMEZONE\r\n"
                               "TZID:Europe/Berlin\r\n"
                               "BEGIN:STANDARD\r\n"
                               "DTSTART:19701025T030000\r\n"
                               "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
                               "TZOFFSETFROM:+0200\r\n"
                               "TZOFFSETTO:+0100\r\n"
                               "END:STANDARD\r\n"
                               "BEGIN:DAYLIGHT\r\n"
                               "DTSTART:19700329T020000\r\n"
                               "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
                               "TZOFFSETFROM:+0100\r\n"
                               "TZOFFSETTO:+0200\r\n"
                               "END:DAYLIGHT\r\n"
                               "END:VTIMEZONE\r\n"
                               "BEGIN:VEVENT\r\n"
                               "UID:old-run-1@other\r\n"
                               "DTSTAMP:20260101T000000Z\r\n"
                               "DTSTART;VALUE=DATE:20261001\r\n"
                               "DTEND;VALUE=DATE:20261002\r\n"
                               "SUMMARY:old.example Expires\r\n"
                               "DESCRIPTION:<Created from QVRY>\r\n"
                               "END:VEVENT\r\n"
                               "BEGIN:VEVENT\r\n"
                               "UID:birthday-anna@other\r\n"
                               "DTSTAMP:20260101T000000Z\r\n"
                               "DTSTART;TZID=Europe/Berlin:20260914T090000\r\n"
                               "DTEND;TZID=Europe/Berlin:20260914T100000\r\n"
                               "RRULE:FREQ=YEARLY\r\n"
                               "SUMMARY:Anna's birthday\r\n"
                               "END:VEVENT\r\n"
                               "BEGIN:VEVENT\r\n"
                               "UID:dentist@other\r\n"
                               "DTSTAMP:20260101T000000Z\r\n"
                               "DTSTART;TZID=Europe/Berlin:20261103T140000\r\n"
                               "DTEND;TZID=Europe/Berlin:20261103T150000\r\n"
                               "SUMMARY:Dentist\r\n"
                               "END:VEVENT\r\n"
                               "END:VCALENDAR\r\n";

QByteArray singleEvent(const QByteArray& uid, const QByteArray& day, const QByteArray& title)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other Vendor//EN\r\nBEGIN:VEVENT\r\nUID:" + uid
           + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:" + day + "\r\nSUMMARY:" + title
           + "\r\nDESCRIPTION:<Created from QVRY>\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// Our event of an earlier run, as it stands in a file another program merged it into.
const QByteArray OurOldEvent = "BEGIN:VEVENT\r\nUID:old-run-1@quillory\r\nDTSTAMP:20260101T000000Z\r\n"
                               "DTSTART;VALUE=DATE:20261001\r\nDTEND;VALUE=DATE:20261002\r\n"
                               "SUMMARY:old.example Expires\r\nDESCRIPTION:<Created from QVRY>\r\nEND:VEVENT\r\n";
const QByteArray DeskHead = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Desk//Desk Calendar//EN\r\n";
const QByteArray DeskEnd = "END:VCALENDAR\r\n";

QByteArray theirEvent(int n)
{
    return "BEGIN:VEVENT\r\nUID:desk-" + QByteArray::number(n) + "@desk\r\nDTSTAMP:20260101T000000Z\r\n"
           "DTSTART:20260915T100000Z\r\nDTEND:20260915T110000Z\r\nSUMMARY:Meeting " + QByteArray::number(n) +
           "\r\nDESCRIPTION:An appointment of the user's\\, written by another calendar program\r\nEND:VEVENT\r\n";
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// What the expiry-date sync may touch: nothing without a chosen calendar, and of a file another
// program wrote, only our own event.
class TestCalendarSyncSafety : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testChosenCalendar_data();
    void testChosenCalendar();
    void testForeignFileKeepsItsOtherItems();
    void testFileOfOurEventsOnlyGoesWithTheLast();
    void testRenewalInAFileOfAnyLineEnding_data();
    void testRenewalInAFileOfAnyLineEnding();
    void testFailedWritesAreReported_data();
    void testFailedWritesAreReported();
    void testOurEventBesideComponentsOfAnyKind_data();
    void testOurEventBesideComponentsOfAnyKind();
    void testFilesOfAnySize_data();
    void testFilesOfAnySize();
    void testUnwritableFolderIsNamed();
    void testOnlyOurCopyOfOurEventIsCut_data();
    void testOnlyOurCopyOfOurEventIsCut();
    void testFileThatIsNotOneCalendarIsNamed_data();
    void testFileThatIsNotOneCalendarIsNamed();
    void testFileThatIsNotAFileIsNamed_data();
    void testFileThatIsNotAFileIsNamed();
    void testUnreadableFolderIsNamed_data();
    void testUnreadableFolderIsNamed();
    void testUnreadableFolderOfCalendarsIsLeftAlone_data();
    void testUnreadableFolderOfCalendarsIsLeftAlone();
    void testAnotherProgramsSaveDuringTheSync_data();
    void testAnotherProgramsSaveDuringTheSync();
    void testFileOfTwoNames();

private:
    std::unique_ptr<TempHome> m_home;
    std::shared_ptr<ALLocalCalendarStore> m_store;

    QString calendarDir(const QString& uid = ALCalendarKit::DefaultCalendarFolder) const
    {
        return QDir(Paths::calendarsDir()).filePath(uid);
    }
    QString sync(const QString& theCalendar)
    {
        std::atomic<qint64> progress{0};
        return CalendarSync::run(m_store,
                                 {{{"new.example", "2027-03-15"}}, theCalendar, QDateTime(QDate(2026, 6, 1), QTime(12, 0))},
                                 progress);
    }
};

void TestCalendarSyncSafety::init()
{
    m_home = std::make_unique<TempHome>();
    m_store = ALLocalCalendarStore::create(Paths::calendarsDir());
    QVERIFY(m_store->ensureDefaultCalendar(ALCalendarKit::DefaultCalendarFolder, ALCalendarKit::DefaultCalendarTitle));
    QVERIFY(m_store->saveCalendar(QStringLiteral("work"), QStringLiteral("Work")));
}

void TestCalendarSyncSafety::cleanup()
{
    ALLocalCalendarStore::afterReadForTests({});
    m_store.reset();
    m_home.reset();
}

void TestCalendarSyncSafety::testChosenCalendar_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("expected");
    const QStringList earlier{"quillory|old.example Expires|2026-10-01", "work|older.example Expires|2026-11-02"};
    // Sync switched on with "Select a Calendar": no calendar is touched, earlier events stay.
    QTest::newRow("none chosen") << QString() << earlier;
    // A chosen calendar that is gone (for now, perhaps): with nowhere to write new events, the
    // earlier ones stay too.
    QTest::newRow("gone") << QStringLiteral("deleted-calendar") << earlier;
    QTest::newRow("chosen by title") << QStringLiteral("WORK") << QStringList{"work|new.example Expires|2027-03-15"};
}

void TestCalendarSyncSafety::testChosenCalendar()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, expected);
    QFile a(QDir(calendarDir()).filePath(QStringLiteral("a.ics")));
    QVERIFY(a.open(QIODevice::WriteOnly));
    a.write(singleEvent("a@other", "20261001", "old.example Expires"));
    a.close();
    QFile b(QDir(calendarDir(QStringLiteral("work"))).filePath(QStringLiteral("b.ics")));
    QVERIFY(b.open(QIODevice::WriteOnly));
    b.write(singleEvent("b@other", "20261102", "older.example Expires"));
    b.close();

    const QString error = sync(setting);
    QCOMPARE(error.isEmpty(), setting != QStringLiteral("deleted-calendar"));
    // Named as the user knows calendars, by their titles, never by the identifier stored.
    QVERIFY2(setting.isEmpty() || !error.contains(setting), qPrintable(error));
    QCOMPARE(eventsOf(*m_store), expected);
}

void TestCalendarSyncSafety::testForeignFileKeepsItsOtherItems()
{
    const QString path = QDir(calendarDir()).filePath(QStringLiteral("Other-Program-Export.ics"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ForeignFile);
    file.close();
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                | QFileDevice::ReadOther));
    // Every item of the file is read, each on its own.
    QCOMPARE(eventsOf(*m_store),
             (QStringList{"quillory|Anna's birthday|2026-09-14",
                          "quillory|Anna's birthday|2027-09-14",
                          "quillory|Dentist|2026-11-03",
                          "quillory|old.example Expires|2026-10-01"}));

    const ALCalendarEventList readBefore = m_store->Events({}, {});

    QCOMPARE(sync(ALCalendarKit::DefaultCalendarFolder), QString());
    QCOMPARE(eventsOf(*m_store),
             (QStringList{"quillory|Anna's birthday|2026-09-14",
                          "quillory|Anna's birthday|2027-09-14",
                          "quillory|Dentist|2026-11-03",
                          "quillory|new.example Expires|2027-03-15"}));
    // Exactly the lines of our old event went; every other byte is as the other program wrote it.
    QByteArray withoutOurs = ForeignFile;
    const qsizetype ours = withoutOurs.indexOf("BEGIN:VEVENT\r\nUID:old-run-1@other");
    const QByteArray endLine = "END:VEVENT\r\n";
    withoutOurs.remove(ours, withoutOurs.indexOf(endLine, ours) + endLine.size() - ours);
    QFile rewritten(path);
    QVERIFY(rewritten.open(QIODevice::ReadOnly));
    QCOMPARE(rewritten.readAll(), withoutOurs);
    rewritten.close();
    // An appointment read before the sync and saved after it does not bring our old event back.
    for (const ALCalendarEventPtr& e : *readBefore)
        if (e->title() == QStringLiteral("Dentist")) {
            e->setTitle(QStringLiteral("Dentist, moved"));
            e->Save();
        }
    QCOMPARE(eventsOf(*m_store),
             (QStringList{"quillory|Anna's birthday|2026-09-14",
                          "quillory|Anna's birthday|2027-09-14",
                          "quillory|Dentist, moved|2026-11-03",
                          "quillory|new.example Expires|2027-03-15"}));
    // The file is still there, the birthday's lines untouched, with the rights its program gave it.
    QVERIFY(rewritten.open(QIODevice::ReadOnly));
    const qsizetype dentist = withoutOurs.indexOf("BEGIN:VEVENT\r\nUID:dentist@other");
    QCOMPARE(rewritten.readAll().left(dentist), withoutOurs.left(dentist));
    struct stat info{};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0644));
    QVERIFY(QDir(calendarDir()).entryList({QStringLiteral("*.tmp"), QStringLiteral("*~")}, QDir::Files).isEmpty());

    // Another reader finds the birthday as written, with its zone and repetition.
    const QString python = TestPython::find({QStringLiteral("icalendar")});
    if (python.isEmpty())
        QSKIP("No python3 with the icalendar module on PATH");
    const QString script = QStringLiteral(
        "import sys, icalendar\n"
        "cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
        "print(cal.get('PRODID'))\n"
        "print(','.join(c.name for c in cal.subcomponents))\n"
        "ev = cal.walk('VEVENT')[0]\n"
        "print('%s|%s|%s|%s' % (ev.get('SUMMARY'), ev.decoded('DTSTART').isoformat(),\n"
        "      ev.decoded('DTSTART').tzinfo is not None, ev.get('RRULE').to_ical().decode()))\n");
    QProcess reader;
    endWithTheTest(reader);
    reader.start(python, {QStringLiteral("-c"), script, path});
    QVERIFY(reader.waitForFinished(30000));
    QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
    const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    QCOMPARE(lines,
             (QStringList{"-//Other Vendor//Other Calendar 9.1//EN",
                          "VTIMEZONE,VEVENT,VEVENT",
                          "Anna's birthday|2026-09-14T09:00:00+02:00|True|FREQ=YEARLY"}));
}

void TestCalendarSyncSafety::testFileOfOurEventsOnlyGoesWithTheLast()
{
    // Two of our events in one file (a sync tool merged them): after the first goes the file holds
    // the second; after the second nothing is left, and the file goes too.
    QByteArray both = singleEvent("one@other", "20261001", "one.example Expires");
    both.replace("END:VCALENDAR\r\n", "");
    const QByteArray second = singleEvent("two@other", "20261002", "two.example Expires");
    both += second.mid(second.indexOf("BEGIN:VEVENT"));
    const QString path = QDir(calendarDir()).filePath(QStringLiteral("merged.ics"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(both);
    file.close();
    const ALCalendarEventList events = m_store->Events({}, {});
    QVERIFY(events && events->size() == 2);
    events->at(0)->Delete();
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(eventsOf(*m_store), QStringList{"quillory|two.example Expires|2026-10-02"});
    events->at(1)->Delete();
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(eventsOf(*m_store).isEmpty());
}

void TestCalendarSyncSafety::testRenewalInAFileOfAnyLineEnding_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("ours");
    QTest::addColumn<QByteArray>("tail");

    // The other program's file, with our event of an earlier run for the domain renewed since.
    const qsizetype at = ForeignFile.indexOf("BEGIN:VEVENT\r\nUID:old-run-1@other");
    const qsizetype past = ForeignFile.indexOf("END:VEVENT\r\n", at) + qsizetype(qstrlen("END:VEVENT\r\n"));
    const QByteArray head = ForeignFile.left(at);
    const QByteArray ours = ForeignFile.mid(at, past - at).replace("old.example", "new.example");
    const QByteArray tail = ForeignFile.mid(past);
    const auto cr = [](QByteArray text) { return text.replace("\r\n", "\r"); };
    const auto lf = [](QByteArray text) { return text.replace("\r\n", "\n"); };
    const QByteArray mark = "\xEF\xBB\xBF";

    QTest::newRow("CR alone") << cr(head) << cr(ours) << cr(tail);
    QTest::newRow("byte-order mark, CR alone, no line ending at the end")
        << mark + cr(head) << cr(ours) << cr(tail).chopped(1);
    QTest::newRow("mixed: CRLF, ours CR alone, LF") << head << cr(ours) << lf(tail);
    QTest::newRow("a bare event with a byte-order mark") << mark << ours << QByteArray();
    QTest::newRow("a bare event with a byte-order mark, CR alone, no line ending at the end")
        << mark << cr(ours).chopped(1) << QByteArray();
}

void TestCalendarSyncSafety::testRenewalInAFileOfAnyLineEnding()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, ours);
    QFETCH(QByteArray, tail);
    const QString path = QDir(calendarDir()).filePath(QStringLiteral("Other-Program-Export.ics"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(head + ours + tail);
    file.close();
    const bool othersInFile = tail.contains("BEGIN:VEVENT");
    const QStringList others = othersInFile ? QStringList{"quillory|Anna's birthday|2026-09-14",
                                                          "quillory|Anna's birthday|2027-09-14",
                                                          "quillory|Dentist|2026-11-03"}
                                            : QStringList();
    QStringList before = QStringList(others) << "quillory|new.example Expires|2026-10-01";
    before.sort();
    QCOMPARE(eventsOf(*m_store), before);

    // The event of the earlier run goes, the renewed date is written once; so does each later run.
    for (int run = 0; run < 2; ++run) {
        QCOMPARE(sync(ALCalendarKit::DefaultCalendarFolder), QString());
        QStringList expected = QStringList(others) << "quillory|new.example Expires|2027-03-15";
        expected.sort();
        QCOMPARE(eventsOf(*m_store), expected);
    }
    // Of the other program's file, exactly our event's lines went.
    if (othersInFile) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), head + tail);
    } else {
        QVERIFY(!QFileInfo::exists(path));
    }
    QCOMPARE(QDir(calendarDir()).entryList({QStringLiteral("*")}, QDir::Files | QDir::Hidden).size(),
             othersInFile ? 3 : 2); // the title, the new event's file and the other program's file
}

void TestCalendarSyncSafety::testFailedWritesAreReported_data()
{
    QTest::addColumn<bool>("inForeignFile"); // our older event shares another program's file
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("eventsAfter");
    // Taking our older event out of the other program's file means rewriting that file: on a
    // full disk it stays as it was, and the older date with it.
    QTest::newRow("older date not taken out")
        << true << QStringLiteral("1 expiration date of an earlier sync could not be taken out of the calendar")
        << QStringList{"quillory|Anna's birthday|2026-09-14", "quillory|Anna's birthday|2027-09-14",
                       "quillory|Dentist|2026-11-03", "quillory|new.example Expires|2027-03-15",
                       "quillory|old.example Expires|2026-10-01"};
    // Our older event alone in its file goes with the file; the new one cannot be written.
    QTest::newRow("new date not written")
        << false << QStringLiteral("Only 0 of 1 expiration dates could be written to the calendar")
        << QStringList{};
}

void TestCalendarSyncSafety::testFailedWritesAreReported()
{
    QFETCH(bool, inForeignFile);
    QFETCH(QString, expected);
    QFETCH(QStringList, eventsAfter);
    const QByteArray ourOldEvent = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quillory//EN\r\nBEGIN:VEVENT\r\n"
                                   "UID:old-run-1@quillory\r\nDTSTAMP:20260101T000000Z\r\n"
                                   "DTSTART;VALUE=DATE:20261001\r\nDTEND;VALUE=DATE:20261002\r\n"
                                   "SUMMARY:old.example Expires\r\nDESCRIPTION:<Created from QVRY>\r\n"
                                   "END:VEVENT\r\nEND:VCALENDAR\r\n";
    const QByteArray before = inForeignFile ? ForeignFile : ourOldEvent;
    const QString path = QDir(calendarDir()).filePath(QStringLiteral("Earlier.ics"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(before);
    file.close();

    // The disk is full at the first file written.
    const QString cause = QString::fromLocal8Bit(std::strerror(ENOSPC));
    SafeFileWriter::failNextForTests(SafeFileWriter::Step::Write, ENOSPC);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(cause)));
    const QString message = sync(ALCalendarKit::DefaultCalendarFolder);
    SafeFileWriter::failNextForTests(SafeFileWriter::Step::Write, 0);

    QVERIFY2(message.contains(expected), qPrintable(message));
    QVERIFY2(message.contains(cause), qPrintable(message));
    QCOMPARE(eventsOf(*m_store), eventsAfter);
    if (inForeignFile) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
    // No file of a write that failed is left behind.
    QCOMPARE(QDir(calendarDir()).entryList(QDir::Files | QDir::Hidden).size(),
             inForeignFile ? 3 : 1); // displayname, the other program's file, the new event
}

void TestCalendarSyncSafety::testOurEventBesideComponentsOfAnyKind_data()
{
    QTest::addColumn<QByteArray>("ours"); // our older event's lines as the file has them
    QTest::addColumn<QByteArray>("theirs");
    QTest::addColumn<bool>("takenOut");
    QTest::newRow("an availability block")
        << OurOldEvent
        << QByteArray("BEGIN:VAVAILABILITY\r\nUID:office-hours@desk\r\nDTSTAMP:20260101T000000Z\r\n"
                      "BEGIN:AVAILABLE\r\nUID:monday@desk\r\nDTSTART:20260105T090000Z\r\n"
                      "DTEND:20260105T170000Z\r\nRRULE:FREQ=WEEKLY\r\nEND:AVAILABLE\r\nEND:VAVAILABILITY\r\n")
        << true;
    QTest::newRow("another program's own component")
        << OurOldEvent << QByteArray("BEGIN:X-DESK-STICKY\r\nX-DESK-TEXT:Call the registrar\r\nEND:X-DESK-STICKY\r\n")
        << true;
    QTest::newRow("their event between lines that start with a form feed")
        << QByteArray(OurOldEvent).insert(OurOldEvent.indexOf("END:VEVENT"), "\fBEGIN:VEVENT\r\n")
        << theirEvent(1) + "\fEND:VEVENT\r\n" << true;
    // libical reads this component as one of another program's kinds, the cutter as a time zone:
    // which of the two is right, nothing but the file could tell, so the file stays.
    QTest::newRow("a component read as two different kinds")
        << OurOldEvent << QByteArray("BEGIN;X-DESK=1:VTIMEZONE\r\nTZID:Desk\r\nEND:VTIMEZONE\r\n") << false;
}

void TestCalendarSyncSafety::testOurEventBesideComponentsOfAnyKind()
{
    QFETCH(QByteArray, ours);
    QFETCH(QByteArray, theirs);
    QFETCH(bool, takenOut);
    const QString path = QDir(calendarDir()).filePath(QStringLiteral("Desk.ics"));
    write(path, DeskHead + ours + theirs + DeskEnd);
    const QStringList before = eventsOf(*m_store);
    QVERIFY(before.contains("quillory|old.example Expires|2026-10-01"));

    const QString message = sync(ALCalendarKit::DefaultCalendarFolder);
    const QStringList after = eventsOf(*m_store);
    QVERIFY(after.contains("quillory|new.example Expires|2027-03-15"));
    if (takenOut) {
        QCOMPARE(message, QString());
        QCOMPARE(contents(path), DeskHead + theirs + DeskEnd);
        QVERIFY(!after.contains("quillory|old.example Expires|2026-10-01"));
    } else {
        QVERIFY2(message.contains("1 expiration date of an earlier sync could not be taken out of the calendar"),
                 qPrintable(message));
        QVERIFY2(message.contains(path), qPrintable(message));
        QCOMPARE(contents(path), DeskHead + ours + theirs + DeskEnd);
        QVERIFY(after.contains("quillory|old.example Expires|2026-10-01"));
    }
}

void TestCalendarSyncSafety::testFilesOfAnySize_data()
{
    QTest::addColumn<int>("theirEvents"); // before ours in the file
    QTest::addColumn<qint64>("size");     // the file made this long with zero bytes at its end; 0: as written
    // An export of many years of another program's calendar.
    QTest::newRow("6 MB") << 24000 << qint64(0);
    // A file too large to read is named, and what it holds is left alone.
    QTest::newRow("larger than any calendar") << 10 << (qint64(1) << 30);
}

void TestCalendarSyncSafety::testFilesOfAnySize()
{
    QFETCH(int, theirEvents);
    QFETCH(qint64, size);
    QByteArray text = DeskHead;
    for (int n = 0; n < theirEvents; ++n)
        text += theirEvent(n);
    text += OurOldEvent + DeskEnd;
    const QString path = QDir(calendarDir()).filePath(QStringLiteral("Desk Export.ics"));
    write(path, text);
    if (size > 0)
        QVERIFY(QFile::resize(path, size)); // a sparse file: no disk is filled

    const QString message = sync(ALCalendarKit::DefaultCalendarFolder);
    if (size == 0) {
        QCOMPARE(message, QString());
        QCOMPARE(contents(path), text.replace(OurOldEvent, ""));
        QCOMPARE(m_store->EventWithUID(QStringLiteral("desk-7@desk"), QDateTime())->title(), QStringLiteral("Meeting 7"));
    } else {
        QVERIFY2(message.contains(QStringLiteral("The calendar file %1 (").arg(path)), qPrintable(message));
        QVERIFY2(message.contains("could not be read"), qPrintable(message));
        QCOMPARE(QFileInfo(path).size(), size);
    }
    QCOMPARE(eventsOf(*m_store).filter("Expires"), QStringList{"quillory|new.example Expires|2027-03-15"});
}

void TestCalendarSyncSafety::testUnwritableFolderIsNamed()
{
    // Our older event in a calendar that can no longer be written: the system says why.
    write(QDir(calendarDir(QStringLiteral("work"))).filePath(QStringLiteral("old.ics")), DeskHead + OurOldEvent + DeskEnd);
    const ReadOnlyFolder folder(calendarDir(QStringLiteral("work")));
    if (!folder.mounted())
        QSKIP(qPrintable(folder.error()));

    const QString message = sync(ALCalendarKit::DefaultCalendarFolder);
    QVERIFY2(message.contains("1 expiration date of an earlier sync could not be taken out of the calendar"),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("(%1: %2)").arg(calendarDir(QStringLiteral("work")),
                                                           QString::fromLocal8Bit(std::strerror(EROFS)))),
             qPrintable(message));
    QCOMPARE(eventsOf(*m_store),
             (QStringList{"quillory|new.example Expires|2027-03-15", "work|old.example Expires|2026-10-01"}));
}

void TestCalendarSyncSafety::testOnlyOurCopyOfOurEventIsCut_data()
{
    // Another program keeps its own edited copy of our event, with our UID, beside ours.
    const QByteArray theirCopy = "BEGIN:VEVENT\r\nUID:old-run-1@quillory\r\nDTSTAMP:20260301T000000Z\r\n"
                                 "DTSTART;VALUE=DATE:20261001\r\nDTEND;VALUE=DATE:20261002\r\n"
                                 "SUMMARY:Renew old.example\r\nDESCRIPTION:Call the registrar first\r\nEND:VEVENT\r\n";
    // Their copy with a control character in our notes: libical writes it just as it writes ours.
    const QByteArray theirAlike = QByteArray(OurOldEvent).replace("<Created from QVRY>", "<Created fro\bm QVRY>");
    QTest::addColumn<QByteArray>("events"); // as the file has them
    QTest::addColumn<QByteArray>("left");   // after the sync; empty: the file is gone
    QTest::addColumn<QString>("theirTitle");
    const QString renew = QStringLiteral("Renew old.example");
    QTest::newRow("their edited copy before ours") << theirCopy + OurOldEvent << theirCopy << renew;
    QTest::newRow("their edited copy after ours") << OurOldEvent + theirCopy << theirCopy << renew;
    QTest::newRow("their edited copy between two of ours")
        << OurOldEvent + theirCopy + OurOldEvent << theirCopy << renew;
    QTest::newRow("their edited copy alone") << theirCopy << theirCopy << renew;
    QTest::newRow("two copies of ours") << OurOldEvent + OurOldEvent << QByteArray() << QString();
    QTest::newRow("their copy alike but for a control character before ours")
        << theirAlike + OurOldEvent << theirAlike << QStringLiteral("old.example Expires");
}

void TestCalendarSyncSafety::testOnlyOurCopyOfOurEventIsCut()
{
    QFETCH(QByteArray, events);
    QFETCH(QByteArray, left);
    QFETCH(QString, theirTitle);
    const QString path = QDir(calendarDir()).filePath(QStringLiteral("Desk.ics"));
    write(path, DeskHead + events + DeskEnd);

    // Two quits: the second finds their copy as the first left it.
    for (int run = 1; run <= 2; ++run) {
        QCOMPARE(sync(ALCalendarKit::DefaultCalendarFolder), QString());
        if (left.isEmpty()) {
            QVERIFY(!QFileInfo::exists(path));
        } else {
            QCOMPARE(contents(path), DeskHead + left + DeskEnd);
        }
        QStringList expected{"quillory|new.example Expires|2027-03-15"};
        if (!left.isEmpty())
            expected << "quillory|" + theirTitle + "|2026-10-01";
        expected.sort();
        QCOMPARE(eventsOf(*m_store), expected);
    }
}

void TestCalendarSyncSafety::testFileThatIsNotOneCalendarIsNamed_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("why"); // empty: nothing to say of the file
    // cat ours.ics theirs.ics
    QTest::newRow("two calendars one after the other")
        << DeskHead + OurOldEvent + DeskEnd + DeskHead + theirEvent(1) + DeskEnd
        << QStringLiteral("it is read as more than one calendar");
    // libical takes the form-feed lines as no BEGIN and no END: their event ends up outside the
    // calendar.
    QTest::newRow("lines that start with a form feed")
        << DeskHead + OurOldEvent + "\fBEGIN:VEVENT\r\nEND:VEVENT\r\n" + theirEvent(1) + "\fEND:VEVENT\r\n" + DeskEnd
        << QStringLiteral("it is read as more than one calendar");
    QTest::newRow("no calendar") << QByteArray("Shopping list: milk, eggs\r\n") << QStringLiteral("it holds no calendar");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("blank lines") << QByteArray("\r\n\r\n") << QString();
}

void TestCalendarSyncSafety::testFileThatIsNotOneCalendarIsNamed()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, why);
    const QString path = QDir(calendarDir()).filePath(QStringLiteral("Merged.ics"));
    write(path, text);

    const QString message = sync(ALCalendarKit::DefaultCalendarFolder);
    if (why.isEmpty())
        QCOMPARE(message, QString());
    else
        QCOMPARE(message,
                 QStringLiteral("The calendar file %1 (%2) could not be read, so expiration dates of an earlier sync "
                                "in it may still be there.")
                     .arg(path, why));
    QCOMPARE(contents(path), text);
    QCOMPARE(eventsOf(*m_store), QStringList{"quillory|new.example Expires|2027-03-15"});
}

void TestCalendarSyncSafety::testFileThatIsNotAFileIsNamed_data()
{
    QTest::addColumn<bool>("device"); // what the calendar file links to: a device, or a named pipe
    QTest::newRow("a link to a named pipe") << false;
    QTest::newRow("a link to a device without end") << true;
}

void TestCalendarSyncSafety::testFileThatIsNotAFileIsNamed()
{
    QFETCH(bool, device);
    // Nobody ever writes to the pipe: a sync that opened it would wait for good, and the quit
    // with it.
    const NamedPipe pipe(m_home->filePath(QStringLiteral("calendar.pipe")));
    QVERIFY(pipe.made());
    const EndlessDevice zero(m_home->filePath(QStringLiteral("zero")));
    if (device && !zero.made())
        QSKIP(qPrintable(zero.error()));
    const QString link = QDir(calendarDir()).filePath(QStringLiteral("Linked.ics"));
    QVERIFY(QFile::link(device ? zero.path() : pipe.path(), link));
    write(QDir(calendarDir()).filePath(QStringLiteral("Earlier.ics")), DeskHead + OurOldEvent + DeskEnd);

    const QString message = sync(ALCalendarKit::DefaultCalendarFolder);
    QVERIFY2(!pipe.stuck(), "the sync waited for a writer to the pipe");
    QCOMPARE(message,
             QStringLiteral("The calendar file %1 (it is not a regular file) could not be read, so expiration dates "
                            "of an earlier sync in it may still be there.")
                 .arg(link));
    QCOMPARE(eventsOf(*m_store), QStringList{"quillory|new.example Expires|2027-03-15"});
    QVERIFY(QFileInfo(link).isSymLink());
}

void TestCalendarSyncSafety::testUnreadableFolderIsNamed_data()
{
    QTest::addColumn<QString>("calendar"); // the folder that cannot be read
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("earlier"); // the folder holding our event of an earlier run
    // The chosen calendar was Work before: our event there is left, and said to be.
    QTest::newRow("another calendar, no rights") << QStringLiteral("work") << 0000 << QStringLiteral("work");
    QTest::newRow("another calendar, entered but not listed")
        << QStringLiteral("work") << 0300 << QStringLiteral("work");
    QTest::newRow("another calendar, listed but not entered")
        << QStringLiteral("work") << 0600 << QStringLiteral("work");
    // The chosen calendar cannot be listed: new dates would stand beside the old ones unseen there.
    // Nothing is written, and nothing taken out of another calendar.
    const QString chosen = ALCalendarKit::DefaultCalendarFolder;
    QTest::newRow("the chosen calendar, no rights") << chosen << 0000 << chosen;
    QTest::newRow("the chosen calendar, entered but not listed") << chosen << 0300 << chosen;
    QTest::newRow("the chosen calendar, listed but not entered") << chosen << 0600 << chosen;
    QTest::newRow("the chosen calendar entered but not listed, the earlier date in another")
        << chosen << 0300 << QStringLiteral("work");
}

void TestCalendarSyncSafety::testUnreadableFolderIsNamed()
{
    QFETCH(QString, calendar);
    QFETCH(int, mode);
    QFETCH(QString, earlier);
    const QString folder = calendarDir(calendar);
    const QString path = QDir(calendarDir(earlier)).filePath(QStringLiteral("old.ics"));
    const QByteArray old = DeskHead + OurOldEvent + DeskEnd;
    write(path, old);
    const QByteArray folderName = QFile::encodeName(folder);
    QVERIFY(::chmod(folderName.constData(), mode_t(mode)) == 0);
    // Whatever the outcome, the temporary HOME can go.
    auto restore = qScopeGuard([&] { ::chmod(folderName.constData(), 0700); });
    QString message;
    {
        // Root reads any folder whatever its mode; the user whose folder it is does not.
        const FileModesHold modes;
        message = sync(ALCalendarKit::DefaultCalendarFolder);
    }
    const bool chosen = calendar == ALCalendarKit::DefaultCalendarFolder;
    const QString named = QStringLiteral("The calendar folder %1 (%2) could not be read, so expiration dates of an "
                                         "earlier sync in it may still be there.")
                              .arg(folder, QString::fromLocal8Bit(std::strerror(EACCES)));
    const QString notSynced = QStringLiteral("The calendar \u201C%1\u201D could not be read, so the expiration dates "
                                             "were not synced: new ones would stand beside those of an earlier sync "
                                             "it may hold. ")
                                  // Its title file is out of reach in a folder that cannot be entered.
                                  .arg((mode & 0100) ? ALCalendarKit::DefaultCalendarTitle : calendar);
    QCOMPARE(message, chosen ? notSynced + named : named);

    // The folder is left as it was, its rights and its file.
    struct stat info;
    QVERIFY(::stat(folderName.constData(), &info) == 0);
    QCOMPARE(int(info.st_mode & 07777), mode);
    restore.dismiss();
    QVERIFY(::chmod(folderName.constData(), 0700) == 0);
    QCOMPARE(contents(path), old);
    QStringList events{earlier + "|old.example Expires|2026-10-01"};
    if (!chosen)
        events.prepend("quillory|new.example Expires|2027-03-15");
    QCOMPARE(eventsOf(*m_store), events);
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), calendar == earlier ? 2 : 1); // with its title
}

void TestCalendarSyncSafety::testUnreadableFolderOfCalendarsIsLeftAlone_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("no rights") << 0000;
    QTest::newRow("entered but not listed") << 0300;
    QTest::newRow("listed but not entered") << 0600;
}

void TestCalendarSyncSafety::testUnreadableFolderOfCalendarsIsLeftAlone()
{
    QFETCH(int, mode);
    // Our calendar, which the user has named in another calendar program.
    const QString title = QDir(calendarDir()).filePath(QStringLiteral("displayname"));
    write(title, "Domains\n");
    const QString root = Paths::calendarsDir();
    const QByteArray rootName = QFile::encodeName(root);
    QVERIFY(::chmod(rootName.constData(), mode_t(mode)) == 0);
    auto restore = qScopeGuard([&] { ::chmod(rootName.constData(), 0700); });
    QString error;
    bool opened = true;
    {
        const FileModesHold modes;
        opened = ALLocalCalendarStore::create(root)->ensureDefaultCalendar(ALCalendarKit::DefaultCalendarFolder,
                                                                           ALCalendarKit::DefaultCalendarTitle,
                                                                           &error);
    }
    QVERIFY(!opened);
    QCOMPARE(error,
             QStringLiteral("The calendar folder %1 could not be read: %2.")
                 .arg(root, QString::fromLocal8Bit(std::strerror(EACCES))));
    struct stat info;
    QVERIFY(::stat(rootName.constData(), &info) == 0);
    QCOMPARE(int(info.st_mode & 07777), mode);
    restore.dismiss();
    QVERIFY(::chmod(rootName.constData(), 0700) == 0);
    QCOMPARE(contents(title), QByteArray("Domains\n"));
    QCOMPARE(m_store->CalendarWithUID(ALCalendarKit::DefaultCalendarFolder)->title(), QStringLiteral("Domains"));
}

void TestCalendarSyncSafety::testAnotherProgramsSaveDuringTheSync_data()
{
    QTest::addColumn<QByteArray>("before");       // the file as the sync reads it first
    QTest::addColumn<QList<QByteArray>>("saves"); // another program's save after each read; empty: it removes the file
    QTest::addColumn<QByteArray>("after");        // empty: no file
    QTest::addColumn<QString>("message");
    const QByteArray both = DeskHead + OurOldEvent + theirEvent(1) + DeskEnd;
    const QByteArray added = DeskHead + OurOldEvent + theirEvent(1) + theirEvent(2) + DeskEnd;
    // Their new event lands while ours is cut: ours goes from their new version, theirs stays.
    QTest::newRow("their event added") << both << QList<QByteArray>{added}
                                       << DeskHead + theirEvent(1) + theirEvent(2) + DeskEnd << QString();
    QTest::newRow("their event added to a file of ours alone")
        << DeskHead + OurOldEvent + DeskEnd << QList<QByteArray>{DeskHead + OurOldEvent + theirEvent(2) + DeskEnd}
        << DeskHead + theirEvent(2) + DeskEnd << QString();
    // Another program took our event out first: nothing is left to take out, and nothing to say.
    QTest::newRow("ours taken out there") << both << QList<QByteArray>{DeskHead + theirEvent(1) + DeskEnd}
                                          << DeskHead + theirEvent(1) + DeskEnd << QString();
    QTest::newRow("the file removed") << both << QList<QByteArray>{QByteArray()} << QByteArray() << QString();
    // A program that saves again after every read: its file is left as it leaves it, and named.
    QList<QByteArray> everyRead;
    for (int n = 2; n < 12; ++n)
        everyRead << everyRead.value(everyRead.size() - 1, both).replace(DeskEnd, theirEvent(n) + DeskEnd);
    QTest::newRow("saved at every read")
        << both << everyRead << everyRead.value(4)
        << QStringLiteral("1 expiration date of an earlier sync could not be taken out of the calendar and is still "
                          "there. (the calendar file %1 was left as it is: another program changed it each time it "
                          "was about to be written)");
}

void TestCalendarSyncSafety::testAnotherProgramsSaveDuringTheSync()
{
    QFETCH(QByteArray, before);
    QFETCH(QList<QByteArray>, saves);
    QFETCH(QByteArray, after);
    QFETCH(QString, message);
    const QString path = QDir(calendarDir()).filePath(QStringLiteral("Desk.ics"));
    write(path, before);
    // Between the sync's read of the file and its write: as a save of 50 MB lands in the seconds
    // the sync takes over such a file.
    qsizetype reads = 0;
    ALLocalCalendarStore::afterReadForTests([&](const QString& read) {
        if (read != path || reads >= saves.size())
            return;
        const QByteArray save = saves.at(reads++);
        if (save.isEmpty())
            QFile::remove(path);
        else
            write(path, save);
    });

    QCOMPARE(sync(ALCalendarKit::DefaultCalendarFolder), message.isEmpty() ? message : message.arg(path));
    QCOMPARE(contents(path), after);
    QCOMPARE(QFileInfo::exists(path), !after.isEmpty());
    QVERIFY(eventsOf(*m_store).contains("quillory|new.example Expires|2027-03-15"));
}

void TestCalendarSyncSafety::testFileOfTwoNames()
{
    // Another program reaches its file under a second name too: our event is read under both,
    // and taken out under the first.
    const QString path = QDir(calendarDir()).filePath(QStringLiteral("Desk.ics"));
    write(path, DeskHead + OurOldEvent + theirEvent(1) + DeskEnd);
    QVERIFY(QFile::link(path, QDir(calendarDir(QStringLiteral("work"))).filePath(QStringLiteral("Desk.ics"))));

    QCOMPARE(sync(ALCalendarKit::DefaultCalendarFolder), QString());
    QCOMPARE(contents(path), DeskHead + theirEvent(1) + DeskEnd);
    QCOMPARE(eventsOf(*m_store),
             (QStringList{"quillory|Meeting 1|2026-09-15",
                          "quillory|new.example Expires|2027-03-15",
                          "work|Meeting 1|2026-09-15"}));
}

QTEST_MAIN(TestCalendarSyncSafety)
#include "TestCalendarSyncSafety.moc"
