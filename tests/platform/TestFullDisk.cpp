#include "csv/CsvExport.h"
#include "platform/ALCalendar.h"
#include "platform/ALCalendarItem.h"
#include "platform/ALCalendarKit.h"
#include "platform/ALLocalCalendarStore.h"
#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/Paths.h"
#include "platform/SafeFileWriter.h"
#include "prefs/DropboxLink.h"
#include "store/DomainLibrary.h"
#include "store/Globals.h"
#include "store/LibraryData.h"
#include "store/LibraryFile.h"
#include "store/LibraryStore.h"
#include "store/UnsavedChangesKeeper.h"
#include "support/SmallDisk.h"
#include "support/TempHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

// The library file as last saved here: one that can be read, as no save goes over one that cannot.
QByteArray lastSavedLibrary()
{
    LibraryData saved;
    saved.version = 3.0;
    saved.domains.append(qvryDomain{});
    return LibraryFile::write(saved, BlowfishCipher(AppConfig::libraryKey()));
}

enum class Writer
{
    LibrarySave,
    CalendarDelete,
    CalendarNewEvent,
    SideFile,
    CsvExport,
    DropboxMarker,
    DropboxCopy,
    Settings
};
enum class Fault { AtWrite, AtFlush, AtClose, FullDisk };

const QByteArray TheirFile = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Another Program//EN\r\n"
                             "BEGIN:VEVENT\r\nUID:theirs-1\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Dentist\r\n"
                             "DTSTART:20260310T090000Z\r\nDTEND:20260310T100000Z\r\nEND:VEVENT\r\n"
                             "BEGIN:VEVENT\r\nUID:ours-1@quillory\r\nDTSTAMP:20260101T000000Z\r\n"
                             "SUMMARY:example.com Expires\r\nDESCRIPTION:Quillory\r\n"
                             "DTSTART;VALUE=DATE:20270105\r\nDTEND;VALUE=DATE:20270106\r\nEND:VEVENT\r\n"
                             "BEGIN:VTODO\r\nUID:theirs-2\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Call back\r\n"
                             "END:VTODO\r\nEND:VCALENDAR\r\n";

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int modeOf(const QString& path)
{
    struct stat info{};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// "name size mode" of every file below root, hidden ones too, so a leftover temporary file or
// a file cut short shows by name.
QStringList filesBelow(const QString& root)
{
    QStringList lines;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).fileName() != QLatin1String("filler"))
            lines << QDir(root).relativeFilePath(path) + u' ' + QString::number(QFileInfo(path).size()) + u' '
                         + QString::number(modeOf(path), 8);
    }
    lines.sort();
    return lines;
}

} // namespace

// A disk that fills up, or a write that fails on the way to it: every file the program writes is
// then as it was before (or still absent), no temporary or partial file is left behind, and the
// failure is reported with the system's own words for its cause.
class TestFullDisk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testEveryWriterLeavesTheOldFile_data();
    void testEveryWriterLeavesTheOldFile();
    void testRightsOfTheWrittenFile_data();
    void testRightsOfTheWrittenFile();
    void testSaveWhereTheFileSystemKeepsNoRights_data();
    void testSaveWhereTheFileSystemKeepsNoRights();
    void testNeverOverAnotherFile_data();
    void testNeverOverAnotherFile();
    void testTwoWritersOfOneFile();
    void testDefaultCalendarIsMadeWholeOrNotAtAll_data();
    void testDefaultCalendarIsMadeWholeOrNotAtAll();
};

void TestFullDisk::testEveryWriterLeavesTheOldFile_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<Fault>("fault");
    const QList<std::pair<const char*, Writer>> writers{{"library save", Writer::LibrarySave},
                                                        {"our event out of another program's file",
                                                         Writer::CalendarDelete},
                                                        {"a new calendar event", Writer::CalendarNewEvent},
                                                        {"side file of unsaved changes", Writer::SideFile},
                                                        {"CSV export over an older one", Writer::CsvExport},
                                                        {"Dropbox marker", Writer::DropboxMarker},
                                                        {"library copied into Dropbox", Writer::DropboxCopy},
                                                        {"settings file with the library key", Writer::Settings}};
    const QList<std::pair<const char*, Fault>> faults{{"write fails", Fault::AtWrite},
                                                      {"flush fails", Fault::AtFlush},
                                                      {"close fails", Fault::AtClose},
                                                      {"full tmpfs", Fault::FullDisk}};
    for (const auto& [writerName, writer] : writers)
        for (const auto& [faultName, fault] : faults)
            QTest::addRow("%s, %s", writerName, faultName) << writer << fault;
}

void TestFullDisk::testEveryWriterLeavesTheOldFile()
{
    QFETCH(Writer, writer);
    QFETCH(Fault, fault);
    TempHome home;
    std::unique_ptr<SmallDisk> disk;
    if (fault == Fault::FullDisk) {
        disk = std::make_unique<SmallDisk>(home.path());
        if (!disk->mounted())
            QSKIP(qPrintable(disk->error()));
    }

    // What is on disk before: an older file where the writer replaces one.
    AppConfig::libraryKey(); // the key the library is enciphered with, made on first use
    const QByteArray lastSaved = lastSavedLibrary();
    home.writeFile(".config/Quillory/com.fernwick.qvry.db", lastSaved);
    const QString calendar = QDir(Paths::calendarsDir()).filePath(QStringLiteral("personal"));
    const QString theirFile = home.writeFile(QDir(home.path()).relativeFilePath(calendar) + "/Personal.ics", TheirFile);
    QFile::setPermissions(theirFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                         | QFileDevice::ReadOther);
    home.writeFile(QDir(home.path()).relativeFilePath(calendar) + "/displayname", "Personal\n");
    const QString csv = home.writeFile("Documents/domains.csv", QByteArray(6000, 'c'));
    QDir().mkpath(home.filePath("Dropbox"));
    AppConfig::makerServer(); // and the update check's server, beside it in the settings file
    if (writer == Writer::DropboxMarker) {
        // The library of another computer: only one that can be read is offered to be used.
        LibraryData theirs;
        theirs.version = 3.0;
        theirs.domains.append(qvryDomain{});
        home.writeFile("Dropbox/Quillory Library/com.fernwick.qvry.db",
                       LibraryFile::write(theirs, BlowfishCipher(AppConfig::libraryKey())));
    }
    std::shared_ptr<ALLocalCalendarStore> store = ALLocalCalendarStore::create(Paths::calendarsDir());
    const auto ourEvent = [&] { return store->EventWithUID(QStringLiteral("ours-1@quillory"), QDateTime()); };
    QVERIFY(ourEvent());
    const ALCalendarPtr personal = store->CalendarWithUID(QStringLiteral("personal"));
    QVERIFY(personal);
    const QStringList before = filesBelow(home.path());

    const int code = fault == Fault::AtClose ? EIO : ENOSPC;
    const QString cause = QString::fromLocal8Bit(std::strerror(code));
    switch (fault) {
    case Fault::AtWrite:
        SafeFileWriter::failNextForTests(SafeFileWriter::Step::Write, code);
        break;
    case Fault::AtFlush:
        SafeFileWriter::failNextForTests(SafeFileWriter::Step::Flush, code);
        break;
    case Fault::AtClose:
        SafeFileWriter::failNextForTests(SafeFileWriter::Step::Close, code);
        break;
    case Fault::FullDisk:
        QVERIFY(disk->fill());
        break;
    }

    QString error;
    switch (writer) {
    case Writer::LibrarySave: {
        DomainLibrary library;
        library.changed = true;
        QVERIFY(!LibraryStore(library).writePrefs(&error));
        QVERIFY(library.changed); // still to be saved
        break;
    }
    case Writer::CalendarDelete:
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(cause)));
        ourEvent()->Delete();
        QVERIFY(ourEvent()); // the store can't carry it out: the event is as it was
        error = cause;
        break;
    case Writer::CalendarNewEvent: {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(cause)));
        const ALCalendarEventPtr event = personal->CreateEvent();
        event->setTitle(QStringLiteral("example.org Expires"));
        event->setStartDate(QDateTime(QDate(2027, 2, 1), QTime(0, 0)));
        event->setIsAllDay(true);
        event->Save();
        error = cause;
        break;
    }
    case Writer::SideFile:
        QVERIFY(UnsavedChangesKeeper(home.filePath(".config/Quillory"))
                    .keep(QByteArray(3000, 'k'), &error)
                    .isEmpty());
        break;
    case Writer::CsvExport:
        QVERIFY(!CsvExport::writePrivateFile(csv, QByteArray(3000, 'n'), &error));
        break;
    case Writer::DropboxMarker:
    case Writer::DropboxCopy: {
        // With a library in the Dropbox folder already, linking writes only the marker; without,
        // it copies ours there first.
        bool used = false;
        const DropboxLink::Hooks hooks{[] { return false; },
                                       [&](bool on) { used = on; },
                                       [](QString*) { return true; },
                                       [] {},
                                       [](const QString&) { return true; },
                                       {}};
        const DropboxLink::Result result = DropboxLink::apply(true, hooks);
        QCOMPARE(result.outcome, DropboxLink::Outcome::Failed);
        QVERIFY(!used);
        error = result.error;
        break;
    }
    case Writer::Settings: {
        // The library key must survive whatever happens to the file that holds it.
        const QString key = QString::fromLatin1(AppConfig::libraryKey());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("quillory\\.conf")));
        QVERIFY(!AppConfig::setMakerServer(QUrl(QStringLiteral("https://makers.example"))));
        QCOMPARE(QString::fromLatin1(AppConfig::libraryKey()), key);
        QCOMPARE(AppConfig::makerServer(), QUrl(AppConfig::DefaultMakerServer));
        error = cause;
        break;
    }
    }
    SafeFileWriter::failNextForTests(SafeFileWriter::Step::Write, 0);

    QVERIFY2(error.contains(cause), qPrintable(error));
    QCOMPARE(filesBelow(home.path()), before);
    QCOMPARE(contents(home.filePath(".config/Quillory/com.fernwick.qvry.db")), lastSaved);
    QCOMPARE(contents(theirFile), TheirFile);
    QCOMPARE(contents(csv), QByteArray(6000, 'c'));
}

void TestFullDisk::testRightsOfTheWrittenFile_data()
{
    QTest::addColumn<int>("oldMode"); // 0: no file there yet
    QTest::addColumn<SafeFileWriter::Rights>("rights");
    QTest::addColumn<int>("newMode");
    QTest::newRow("new, owner-only") << 0 << SafeFileWriter::Rights::OwnerOnly << 0600;
    QTest::newRow("new, keeping the replaced file's rights") << 0 << SafeFileWriter::Rights::KeepReplaced << 0600;
    QTest::newRow("over a readable file, owner-only") << 0644 << SafeFileWriter::Rights::OwnerOnly << 0600;
    QTest::newRow("over another program's file, its rights kept")
        << 0640 << SafeFileWriter::Rights::KeepReplaced << 0640;
}

void TestFullDisk::testRightsOfTheWrittenFile()
{
    QFETCH(int, oldMode);
    QFETCH(SafeFileWriter::Rights, rights);
    QFETCH(int, newMode);
    TempHome home;
    const mode_t mask = ::umask(0); // nothing taken away: the writer alone decides
    const QString path = home.filePath("file");
    if (oldMode) {
        home.writeFile("file", "old");
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(oldMode)) == 0);
    }
    QString error;
    const bool written = SafeFileWriter::writeFile(path, "new", &error, rights);
    ::umask(mask);
    QVERIFY2(written, qPrintable(error));
    QCOMPARE(contents(path), QByteArray("new"));
    QCOMPARE(modeOf(path), newMode);
    QCOMPARE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"file"});
}

// A file system that keeps no rights (FAT, and many FUSE mounts) refuses them even on the file just
// made: the library is saved all the same, as that file system makes its files. Any other failure
// to set them is still a failed save that leaves the library as it was.
void TestFullDisk::testSaveWhereTheFileSystemKeepsNoRights_data()
{
    QTest::addColumn<int>("code"); // what setting the rights answers
    QTest::addColumn<bool>("saved");
    QTest::newRow("FAT through FUSE: not implemented") << ENOSYS << true;
    QTest::newRow("FAT: not permitted") << EPERM << true;
    QTest::newRow("not supported") << EOPNOTSUPP << true;
    QTest::newRow("input/output error") << EIO << false;
}

void TestFullDisk::testSaveWhereTheFileSystemKeepsNoRights()
{
    QFETCH(int, code);
    QFETCH(bool, saved);
    Globals::resetToStartValues();
    TempHome home;
    AppConfig::libraryKey(); // made on first use, and written through the same writer
    const QByteArray lastSaved = lastSavedLibrary();
    const QString path = home.writeFile(".config/Quillory/com.fernwick.qvry.db", lastSaved);
    DomainLibrary library;
    LibraryStore store(library);
    library.changed = true;
    SafeFileWriter::failNextForTests(SafeFileWriter::Step::Rights, code);
    QString error;
    const bool written = store.writePrefs(&error);
    SafeFileWriter::failNextForTests(SafeFileWriter::Step::Rights, 0);
    QCOMPARE(written, saved);
    QCOMPARE(library.changed, !saved);
    if (saved) {
        QVERIFY(contents(path).startsWith(QByteArray(1, '\x01') + '3'));
    } else {
        QCOMPARE(contents(path), lastSaved);
        QVERIFY2(error.contains(QStringLiteral("set rights: ") + QString::fromLocal8Bit(std::strerror(code))),
                 qPrintable(error));
    }
    QVERIFY(!QFileInfo::exists(Paths::libraryTmpFileIn(Paths::prefsDir())));
}

void TestFullDisk::testNeverOverAnotherFile_data()
{
    // What is at the name of a new file already: a file, or a link into another folder (to a file,
    // or to none yet), which a new file is never written through.
    QTest::addColumn<QString>("there");
    QTest::newRow("a file") << "file";
    QTest::newRow("a link to a file") << "link";
    QTest::newRow("a link to a file not there") << "link to nothing";
}

void TestFullDisk::testNeverOverAnotherFile()
{
    QFETCH(QString, there);
    TempHome home;
    const QString elsewhere = home.filePath("elsewhere/theirs");
    if (there == QLatin1String("link"))
        home.writeFile("elsewhere/theirs", "someone else's");
    else
        QVERIFY(QDir().mkpath(home.filePath("elsewhere")));
    const QString path = there == QLatin1String("file") ? home.writeFile("kept", "someone else's") : home.filePath("kept");
    if (there != QLatin1String("file"))
        QVERIFY(QFile::link(elsewhere, path));
    QString error;
    QVERIFY(!SafeFileWriter::writeFile(path, "ours", &error, SafeFileWriter::Rights::OwnerOnly,
                                       SafeFileWriter::Existing::Refuse));
    // A link there is named as one, with where it leads.
    QVERIFY2(error.contains(there == QLatin1String("file")
                                ? QString::fromLocal8Bit(std::strerror(EEXIST))
                                : QStringLiteral("a link to “%1”").arg(QDir::toNativeSeparators(elsewhere))),
             qPrintable(error));
    QCOMPARE(contents(path), there == QLatin1String("link to nothing") ? QByteArray() : QByteArray("someone else's"));
    QCOMPARE(QFileInfo(path).isSymLink(), there != QLatin1String("file"));
    QCOMPARE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"kept"});
    QCOMPARE(QDir(home.filePath("elsewhere")).entryList(QDir::Files | QDir::Hidden),
             there == QLatin1String("link") ? QStringList{"theirs"} : QStringList{});
}

void TestFullDisk::testTwoWritersOfOneFile()
{
    // Two writers at once each have their own temporary file: the target is one of them, whole.
    TempHome home;
    const QString path = home.filePath("shared.ics");
    SafeFileWriter first(path);
    SafeFileWriter second(path);
    QVERIFY(first.open());
    QVERIFY(second.open());
    QVERIFY(first.write(QByteArray(5000, '1')));
    QVERIFY(second.write(QByteArray(3000, '2')));
    QVERIFY(second.commit());
    QCOMPARE(contents(path), QByteArray(3000, '2'));
    QVERIFY(first.commit());
    QCOMPARE(contents(path), QByteArray(5000, '1'));
    QCOMPARE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"shared.ics"});
}

void TestFullDisk::testDefaultCalendarIsMadeWholeOrNotAtAll_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::newRow("write fails") << Fault::AtWrite;
    QTest::newRow("full tmpfs") << Fault::FullDisk;
}

void TestFullDisk::testDefaultCalendarIsMadeWholeOrNotAtAll()
{
    QFETCH(Fault, fault);
    TempHome home;
    const auto disk = fault == Fault::FullDisk ? std::make_unique<SmallDisk>(home.path()) : nullptr;
    if (disk && !disk->mounted())
        QSKIP(qPrintable(disk->error()));
    if (disk)
        QVERIFY(disk->fill());
    else
        SafeFileWriter::failNextForTests(SafeFileWriter::Step::Write, ENOSPC);
    const QString cause = QString::fromLocal8Bit(std::strerror(ENOSPC));

    // The first start of the calendar store makes the program's own calendar, and cannot.
    ALCalendarKit::resetForTests();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(cause)));
    ALCalendarKit::Initialize();
    SafeFileWriter::failNextForTests(SafeFileWriter::Step::Write, 0);
    QVERIFY(!ALCalendarKit::systemStore());
    QVERIFY2(ALCalendarKit::startError().contains(cause), qPrintable(ALCalendarKit::startError()));
    QCOMPARE(QDir(Paths::calendarsDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());

    // The next start, with room again, makes it whole, with its title.
    if (disk)
        QVERIFY(QFile::remove(home.filePath("filler")));
    ALCalendarKit::resetForTests();
    ALCalendarKit::Initialize();
    const std::shared_ptr<ALCalendarStore> store = ALCalendarKit::systemStore();
    QVERIFY2(store, qPrintable(ALCalendarKit::startError()));
    const ALCalendarList calendars = store->Calendars();
    QVERIFY(calendars && calendars->size() == 1);
    QCOMPARE(calendars->first()->title(), ALCalendarKit::DefaultCalendarTitle);
    ALCalendarKit::resetForTests();
}

QTEST_GUILESS_MAIN(TestFullDisk)
#include "TestFullDisk.moc"
