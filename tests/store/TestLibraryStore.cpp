/*
 * Exercises LibraryStore, which reads and saves an enciphered library file and fills the shared
 * Globals settings and a DomainLibrary from it. Most tests run in a fresh TempHome, lay out files
 * on disk, and call readPrefs, writePrefs, autosaveTick or saveCommand. They then compare the load
 * status, error and warning sentences, file bytes and modes, and the order of window hooks the
 * store called. The helpers at the top build a filled state, log hook calls as text and write a
 * library file without the store. Globals are process-wide, so init resets them before every test
 * and data row, and tests that compare values after a read reset them again first.
 */
#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/PasswordHash.h"
#include "platform/Paths.h"
#include "platform/SafeFileWriter.h"
#include "store/DomainLibrary.h"
#include "store/Globals.h"
#include "store/LibraryData.h"
#include "store/LibraryFile.h"
#include "store/LibraryStore.h"
#include "support/RenumberedFile.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file and an
// empty one compare equal here.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds a test domain whose notes hold non-ASCII text and the literal text <CR>. The id is 100
// plus the name's length in UTF-16 units, so "a.com" gives "105" and "bücher.de" gives "109";
// names of equal length, such as "a.com" and "c.org", share an id.
qvryDomain domain(const QString& name, const QString& group = {})
{
    qvryDomain d;
    d.name = name;
    d.notes = QStringLiteral("Notizen für ") + name + QStringLiteral("<CR>zweite Zeile");
    d.active = true;
    d.group = group;
    d.id = QString::number(100 + name.size());
    return d;
}

// Everything the library file stores, set to values that differ from the start values.
void fillState(DomainLibrary& lib)
{
    // These values stay in the process-wide Globals until the next init or resetToStartValues, so
    // a test must reset before a read if it wants to prove that the read supplied them.
    Globals::currentVersion = 3.0;
    Globals::checkForUpdate = true;
    Globals::timeOutWait = 7.5;
    Globals::theCalendar = QStringLiteral("Kalender");
    Globals::alarmEmail = QStringLiteral("me@example.com");
    Globals::restrictAccess = true;
    Globals::restrictPassword = QStringLiteral("letmein");
    // DNS and logins keep an empty string at index 0, the same layout the first-run defaults have.
    Globals::DNS = QStringList{QString(), QStringLiteral("ns1.example.com")};
    Globals::requireReLogin = true;
    Globals::reLoginInterval = QStringLiteral("30 minutes");
    Globals::logins = QStringList{QString(), QStringLiteral("WordPress")};
    Globals::playSounds = false;
    Globals::autoScan = true;
    Globals::autoScanMinutes = 25;
    Globals::autoScanEmailAddress = QStringLiteral("alerts@example.com");
    lib.sortBy = QStringLiteral("Registrar");
    lib.showGroupSidebar = true;
    // The selected group "7" is the first group appended, which the round-trip hook log reports as
    // sidebar row 1.
    lib.selectedGroup = QStringLiteral("7");
    lib.appendGroup(QStringLiteral("Arbeit"), QStringLiteral("7"));
    lib.appendGroup(QStringLiteral("Leer"), QStringLiteral("8"));
    // Two domains go into group "7" and none into "8", which gives the group counts {2, 0}
    // compared after a read; c.org has no group.
    lib.myDomains.append(domain(QStringLiteral("a.com"), QStringLiteral("7")));
    lib.myDomains.append(domain(QStringLiteral("bücher.de"), QStringLiteral("7")));
    lib.myDomains.append(domain(QStringLiteral("c.org")));
}

// Records each hook call as a line of text, so a test can compare which window steps the store
// asked for and in what order. The lambdas capture this log by pointer, so the log must outlive
// any use of the store's hooks.
struct HookLog
{
    QStringList calls;
    void attach(LibraryStore& store)
    {
        // A bool passed to QString::arg is formatted as a number, so true is logged as
        // "userChanged 1".
        store.hooks.setUserChanged = [this](bool on) { calls << QStringLiteral("userChanged %1").arg(on); };
        store.hooks.applySortOrder = [this](int column, const QString& item) {
            calls << QStringLiteral("sort %1 %2").arg(column).arg(item);
        };
        store.hooks.fillSidebar = [this](int row) { calls << QStringLiteral("sidebar %1").arg(row); };
        store.hooks.armReLoginTimer = [this](int ms) { calls << QStringLiteral("relogin %1").arg(ms); };
        store.hooks.lockWindow = [this] { calls << QStringLiteral("lock"); };
        store.hooks.setupScanner = [this] { calls << QStringLiteral("scanner"); };
    }
};

// Writes a library file straight to the default path with the default key and bypasses
// LibraryStore, for tests that need a file with chosen contents.
void writeLibrary(const LibraryData& data)
{
    QDir().mkpath(Paths::prefsDir());
    QFile file(Paths::libraryFile());
    // On failure, QVERIFY records the failure and returns from this void helper only; the calling
    // test keeps running.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(LibraryFile::write(data, BlowfishCipher(AppConfig::DefaultLibraryKey)));
}

} // namespace

// Each _data slot supplies the rows for the test slot of the same name, and init runs before every
// row.
class TestLibraryStore : public QObject
{
    Q_OBJECT

private slots:
    // Resets the shared settings before every test function and every data row, because all tests
    // write to the same Globals.
    void init() { Globals::resetToStartValues(); }
    void testFirstRunDefaults();
    void testSaveAndLoadRoundTrip();
    void testSecondReadDoublesNothing_data();
    void testSecondReadDoublesNothing();
    void testEmptyShortcutListsSurviveASave();
    void testSaveReplacesInTheSameFolder();
    void testRenumberedLibraryIsStillOurs_data();
    void testRenumberedLibraryIsStillOurs();
    void testDropboxMarkerMovesTheLibrary();
    void testUnreadableLibraryIsNeverOverwritten_data();
    void testUnreadableLibraryIsNeverOverwritten();
    void testUnreadableAtStartHasFirstRunSettings_data();
    void testUnreadableAtStartHasFirstRunSettings();
    void testWriteErrorLeavesTheLibraryUntouched();
    void testSaveNeedsAUsableLibraryKey_data();
    void testSaveNeedsAUsableLibraryKey();
    void testAutosaveWhileARecordIsBeingNamed_data();
    void testAutosaveWhileARecordIsBeingNamed();
    void testPartlyReadLibraryIsCopiedBeforeTheNextSave();
    void testVersionAdjustments_data();
    void testVersionAdjustments();
    void testConversionOnFirstStart_data();
    void testConversionOnFirstStart();
    void testConversionNeverMakesTheDropboxFolder_data();
    void testConversionNeverMakesTheDropboxFolder();
    void testConversionIntoALinkSaysSo();
    void testPlainPasswordIsUpgraded();
    void testSortAndSidebarTables();
};

void TestLibraryStore::testFirstRunDefaults()
{
    TempHome home;
    DomainLibrary lib;
    LibraryStore store(lib);
    HookLog log;
    log.attach(store);
    Globals::splitterOffset = 400; // from the window file: replaced on a first run
    // A first run reads no file, so prefModDate must stay as it was.
    const QDateTime before = Globals::prefModDate;
    // The fresh home holds no library file, so readPrefs takes the first-run path and fills in the
    // defaults checked below.
    const LoadResult result = store.readPrefs();
    QCOMPARE(result.status, LoadStatus::FirstRun);
    QCOMPARE(Globals::checkForUpdate, true);
    QCOMPARE(Globals::autoGetWhoIs, true);
    QCOMPARE(Globals::iCalSync, false);
    QCOMPARE(Globals::timeOutWait, 12.0);
    QCOMPARE(Globals::alarmType, QStringLiteral("None"));
    QCOMPARE(Globals::alarmDays, QStringLiteral("5"));
    QCOMPARE(Globals::splitterOffset, 190);
    QCOMPARE(lib.groupSplitterOffset, 150);
    QCOMPARE(Globals::reLoginInterval, QStringLiteral("30 Minutes"));
    QCOMPARE(Globals::logins, (QStringList{"", "WordPress", "Blog", "CMS", "Newsletter", "Store", "Forum", "CPanel"}));
    QCOMPARE(Globals::DNS, QStringList{QString()});
    QCOMPARE(lib.showGroupSidebar, true);
    QCOMPARE(Globals::autoScan, false);
    QCOMPARE(Globals::autoScanMinutes, 10);
    QCOMPARE(Globals::playSounds, true);
    QVERIFY(Globals::theCalendar.isEmpty() && Globals::restrictPassword.isEmpty());
    QCOMPARE(lib.count(), 0);
    QCOMPARE(Globals::prefModDate, before);
    // A first run asks only for sidebar row 0, the user-changed flag and the scanner. It makes no
    // re-login, sort or lock call.
    QCOMPARE(log.calls, (QStringList{"sidebar 0", "userChanged 1", "scanner"}));
    QVERIFY(!QFile::exists(Paths::libraryFile())); // first written by the next save
    QVERIFY(!store.savingBlocked());
}

void TestLibraryStore::testSaveNeedsAUsableLibraryKey_data()
{
    // The rows bracket the accepted key lengths. Keys of 8 and 56 characters are taken, and keys
    // of 7 and 57 are refused.
    QTest::addColumn<int>("length"); // of the library key in quillory.conf
    QTest::addColumn<bool>("saved");
    QTest::newRow("7 characters") << 7 << false;
    QTest::newRow("8 characters") << 8 << true;
    QTest::newRow("56 characters") << 56 << true;
    QTest::newRow("57 characters") << 57 << false;
}

void TestLibraryStore::testSaveNeedsAUsableLibraryKey()
{
    // A key the cipher cannot take refuses the save with a sentence, and writes nothing; one it
    // can take is used.
    QFETCH(int, length);
    QFETCH(bool, saved);
    TempHome home;
    // Stores a key made of length copies of 'k' in the config file before the store reads it.
    QVERIFY(AppConfig::setLibraryKey(QByteArray(length, 'k')));
    DomainLibrary lib;
    fillState(lib);
    lib.changed = true;
    LibraryStore store(lib);
    QString error;
    QCOMPARE(store.writePrefs(&error), saved);
    QCOMPARE(QFile::exists(Paths::libraryFile()), saved);
    QCOMPARE(error.contains(QStringLiteral("the library key in quillory.conf is not usable")), !saved);
    // The changed flag clears only when the save succeeds, so a refused save leaves the library
    // marked unsaved.
    QCOMPARE(lib.changed, !saved);
    if (saved)
        QVERIFY(LibraryFile::read(readAll(Paths::libraryFile()), BlowfishCipher(QByteArray(length, 'k'))).has_value());
}

void TestLibraryStore::testSaveAndLoadRoundTrip()
{
    TempHome home;
    DomainLibrary lib;
    fillState(lib);
    lib.changed = true;
    LibraryStore store(lib);
    QString error;
    // If the save fails, QVERIFY2 prints the store's error sentence.
    QVERIFY2(store.writePrefs(&error), qPrintable(error));
    QVERIFY(!lib.changed);
    const QByteArray saved = readAll(Paths::libraryFile());
    QVERIFY(saved.startsWith(QByteArray("\x01" "3")));
    QVERIFY(!saved.contains("letmein") && !saved.contains("Notizen")); // enciphered

    // Resets the settings so that every value compared below must have come from the file and not
    // from fillState.
    Globals::resetToStartValues();
    DomainLibrary loaded;
    LibraryStore reader(loaded);
    HookLog log;
    log.attach(reader);
    const LoadResult result = reader.readPrefs();
    QCOMPARE(result.status, LoadStatus::Loaded);
    QCOMPARE(result.version, 3.0);
    QCOMPARE(loaded.myDomains, lib.myDomains);
    QCOMPARE(loaded.domainGroups, lib.domainGroups);
    QCOMPARE(loaded.domainGroupIDs, lib.domainGroupIDs);
    // The read rebuilds the group counts: two domains in "Arbeit" and none in "Leer", and neither
    // group has an expired domain.
    QCOMPARE(loaded.domainGroupsCount, (QList<int>{2, 0}));
    QCOMPARE(loaded.domainGroupsExpired, (QList<bool>{false, false}));
    QCOMPARE(loaded.totalDomains, 3);
    QCOMPARE(loaded.sortBy, QStringLiteral("Registrar"));
    QCOMPARE(Globals::timeOutWait, 7.5);
    QCOMPARE(Globals::theCalendar, QStringLiteral("Kalender"));
    QCOMPARE(Globals::DNS, (QStringList{"", "ns1.example.com"}));
    QCOMPARE(Globals::logins, (QStringList{"", "WordPress"}));
    QCOMPARE(Globals::autoScanMinutes, 25);
    QCOMPARE(Globals::playSounds, false);
    QCOMPARE(Globals::autoScanEmailAddress, QStringLiteral("alerts@example.com"));
    // The password is stored hashed, so the test verifies the plain text against the hash instead
    // of comparing strings.
    QVERIFY(PasswordHash::verify(QStringLiteral("letmein"), Globals::restrictPassword));
    // After a read, prefModDate holds the library file's modification time.
    QCOMPARE(Globals::prefModDate, QFileInfo(Paths::libraryFile()).lastModified());
    // The expected order is fixed. The re-login timer gets 30 minutes as 30 × 60 × 1000 = 1800000
    // ms, and Registrar sorts by column 4. The user-changed flag is off while the sidebar is
    // filled with row 1 and the window locks because restrictAccess is set. It turns back on
    // before the scanner is set up.
    QCOMPARE(log.calls,
             (QStringList{"relogin 1800000", "sort 4 SortDomainsbyRegistrar", "userChanged 0", "sidebar 1", "lock",
                          "userChanged 1", "scanner"}));
}

void TestLibraryStore::testSecondReadDoublesNothing_data()
{
    QTest::addColumn<bool>("withFile");
    QTest::newRow("library file") << true;
    QTest::newRow("first run, twice in one session") << false;
}

void TestLibraryStore::testSecondReadDoublesNothing()
{
    QFETCH(bool, withFile);
    TempHome home;
    DomainLibrary lib;
    if (withFile)
        fillState(lib);
    LibraryStore store(lib);
    if (withFile)
        QVERIFY(store.writePrefs());
    const LoadStatus status = withFile ? LoadStatus::Loaded : LoadStatus::FirstRun;
    // A second readPrefs must replace the library, not append to it. Domains, logins and group
    // counts keep the sizes the first read gave.
    QCOMPARE(store.readPrefs().status, status);
    const QList<qvryDomain> first = lib.myDomains;
    const QStringList logins = Globals::logins;
    // A read does not reset usedDomainIDs: the second read adds the three domain IDs again, and
    // that is the only growth allowed.
    const qsizetype usedAfterFirst = lib.usedDomainIDs.size();
    QCOMPARE(store.readPrefs().status, status);
    QCOMPARE(lib.myDomains, first);
    QCOMPARE(Globals::logins, logins);
    QCOMPARE(Globals::logins.count(QStringLiteral("WordPress")), 1);
    if (withFile) {
        QCOMPARE(lib.domainGroups.size(), 2);
        QCOMPARE(lib.domainGroupsCount, (QList<int>{2, 0}));
        QCOMPARE(lib.usedDomainIDs.size(), usedAfterFirst + 3); // only the used IDs grow
    }
}

void TestLibraryStore::testEmptyShortcutListsSurviveASave()
{
    TempHome home;
    DomainLibrary lib;
    LibraryStore store(lib);
    store.readPrefs(); // first run: DNS holds only its empty element 0
    // Cuts logins down to its empty element 0, so both shortcut lists are at their smallest when
    // saved.
    Globals::logins = QStringList{QString()};
    QVERIFY(store.writePrefs());
    QVERIFY(store.readPrefs().status == LoadStatus::Loaded);
    // Both lists come back holding only index 0, neither empty nor with an extra element.
    QCOMPARE(Globals::DNS, QStringList{QString()});
    QCOMPARE(Globals::logins, QStringList{QString()});
    Globals::DNS.append(QStringLiteral("ns1.first.com")); // the first shortcut lands at index 1
    QVERIFY(store.writePrefs());
    store.readPrefs();
    QCOMPARE(Globals::DNS, (QStringList{"", "ns1.first.com"}));
}

void TestLibraryStore::testSaveReplacesInTheSameFolder()
{
    TempHome home;
    DomainLibrary lib;
    LibraryStore store(lib);
    // A temporary file left over from an interrupted save. The next save must not leave it behind.
    home.writeFile(QStringLiteral(".config/Quillory/com.fernwick.qvry.db.tmp"), "left over");
    // A valid library is already in place, enciphered with the configured key, so the save
    // replaces a file instead of creating one.
    home.writeFile(QStringLiteral(".config/Quillory/com.fernwick.qvry.db"),
                   LibraryFile::write(LibraryData::fromCurrent(lib), BlowfishCipher(AppConfig::libraryKey())));
    QVERIFY(store.writePrefs());
    // The temporary file is looked for in the preferences folder, where the library itself lives,
    // and a successful save leaves none there.
    QVERIFY(!QFile::exists(Paths::libraryTmpFileIn(Paths::prefsDir())));
    QVERIFY(readAll(Paths::libraryFile()).startsWith("\x01" "3"));
    // Neither the group nor others may read the saved file.
    QCOMPARE(QFileInfo(Paths::libraryFile()).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    QCOMPARE(Globals::prefModDate, QFileInfo(Paths::libraryFile()).lastModified());
}

// A mount that numbers its files anew shows the library last read or saved here under another
// inode, with the same bytes, size and time: a save takes it for the file it knows and reads
// nothing first, however often the numbers change. Another's bytes of that size and time are read.
void TestLibraryStore::testRenumberedLibraryIsStillOurs_data()
{
    QTest::addColumn<bool>("readLast"); // our last touch of the file: a read, else a save
    QTest::addColumn<bool>("theirs");   // their bytes of the same size and time come in instead
    QTest::newRow("after a read") << true << false;
    QTest::newRow("after a save") << false << false;
    QTest::newRow("their bytes, same size and time") << false << true;
}

void TestLibraryStore::testRenumberedLibraryIsStillOurs()
{
    QFETCH(bool, readLast);
    QFETCH(bool, theirs);
    TempHome home;
    DomainLibrary lib;
    LibraryStore store(lib);
    // Counts the calls the store makes to readChangedFile, the hook it uses when the file on disk
    // is not the one it knows. This version of the hook reads the library back in.
    int reads = 0;
    store.hooks.readChangedFile = [&](QString*) {
        ++reads;
        return store.readPrefs().status == LoadStatus::Loaded;
    };
    lib.myDomains.append(domain(QStringLiteral("a.com")));
    QVERIFY(store.writePrefs());
    // With readLast set, the store last learned about the file through a read instead of a save.
    if (readLast)
        QCOMPARE(store.readPrefs().status, LoadStatus::Loaded);
    const QString path = Paths::libraryFile();
    const BlowfishCipher cipher(AppConfig::libraryKey());
    QStringList expected{QStringLiteral("a.com")};
    // Renumbering runs twice to show that repeated inode changes are still taken as the same file.
    // Their replacement runs once.
    for (int drop = 1; drop <= (theirs ? 1 : 2); ++drop) {
        const FileStamp before = FileStamp::of(path);
        if (theirs) {
            // Their save: a.com renamed b.com, dated as ours.
            LibraryData data = LibraryData::fromCurrent(lib);
            for (qvryDomain& d : data.domains)
                if (d.name == QLatin1String("a.com"))
                    d.name = QStringLiteral("b.com");
            const QString incoming = path + QStringLiteral(".incoming");
            QVERIFY(SafeFileWriter::writeFile(incoming, LibraryFile::write(data, cipher)));
            // Leaves the access time alone with UTIME_OMIT and sets the modification time to
            // before's nanoseconds, split into seconds and remainder; for example, 5250000000 ns
            // becomes {5, 250000000}.
            const timespec times[2] = {{0, UTIME_OMIT},
                                       {before.modifiedNs / 1000000000, before.modifiedNs % 1000000000}};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(incoming).constData(), times, 0), 0);
            // Renaming over the library gives it a new inode while keeping the size and time
            // copied above.
            QCOMPARE(std::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(path).constData()), 0);
            expected = QStringList{QStringLiteral("b.com")};
        } else {
            // Gives the same bytes a new inode, as the mount described above does.
            QVERIFY(renumberFile(path));
        }
        // The stamp the store compares: the inode has changed, while the size and nanosecond time
        // have not.
        const FileStamp now = FileStamp::of(path);
        QVERIFY(now.inode != before.inode);
        QCOMPARE(now.size, before.size);
        QCOMPARE(now.modifiedNs, before.modifiedNs);

        const QString added = QStringLiteral("added%1.com").arg(drop);
        lib.myDomains.append(domain(added));
        QString error;
        QVERIFY2(store.writePrefs(&error), qPrintable(error));
        // Only their bytes cause a read; a renumbered file of ours causes none.
        QCOMPARE(reads, theirs ? 1 : 0);
        if (!theirs)
            expected << added; // their read replaced what was added here
    }
    const auto onDisk = LibraryFile::read(readAll(path), cipher);
    QVERIFY(onDisk);
    QStringList names;
    for (const qvryDomain& d : onDisk->domains)
        if (!d.name.isEmpty())
            names << d.name;
    QCOMPARE(names, expected);
}

void TestLibraryStore::testDropboxMarkerMovesTheLibrary()
{
    TempHome home;
    // A marker file in the preferences folder holding "True" sends the library to the shared
    // folder.
    home.writeFile(QStringLiteral(".config/Quillory/com.fernwick.qvry.netreg"), "True\n");
    // The folder linking makes; a save never makes it.
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("Dropbox/Quillory Library"))));
    DomainLibrary lib;
    fillState(lib);
    LibraryStore store(lib);
    // useDropbox is false before any save or read, and the check after writePrefs shows the save
    // turned it on.
    QVERIFY(!store.useDropbox());
    QVERIFY(store.writePrefs());
    QVERIFY(store.useDropbox());
    QVERIFY(QFile::exists(home.filePath(QStringLiteral("Dropbox/Quillory Library/com.fernwick.qvry.db"))));
    // After the save the library exists only in the shared folder: no copy stays in the
    // preferences folder and no temporary file is left in the shared one.
    QVERIFY(!QFile::exists(Paths::libraryFileIn(Paths::prefsDir())));
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral("Dropbox/Quillory Library/com.fernwick.qvry.db.tmp"))));

    DomainLibrary loaded;
    LibraryStore reader(loaded);
    // A new store reading with the marker present finds the library in the shared folder.
    QCOMPARE(reader.readPrefs().status, LoadStatus::Loaded);
    QVERIFY(reader.useDropbox());
    QCOMPARE(loaded.count(), 3);

    // The marker gone while the program believed in Dropbox: the save goes to the preferences
    // folder, and never deletes the Dropbox copy.
    QFile::remove(Paths::dropboxMarkerFile());
    QVERIFY(reader.writePrefs());
    QVERIFY(QFile::exists(Paths::libraryFileIn(Paths::prefsDir())));
    QVERIFY(QFile::exists(home.filePath(QStringLiteral("Dropbox/Quillory Library/com.fernwick.qvry.db"))));
}

void TestLibraryStore::testUnreadableLibraryIsNeverOverwritten_data()
{
    DomainLibrary lib;
    fillState(lib);
    // Every row is built from this one valid file, enciphered with the default key. An empty key
    // column keeps the default key configured.
    const QByteArray valid = LibraryFile::write(LibraryData::fromCurrent(lib), BlowfishCipher(AppConfig::DefaultLibraryKey));
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("key");
    // Half of the valid file, so the layout breaks off partway.
    QTest::newRow("cut short") << valid.left(valid.size() / 2) << QByteArray();
    QTest::newRow("garbage") << QByteArray("this is not a library file at all") << QByteArray();
    QTest::newRow("empty file") << QByteArray() << QByteArray();
    // Valid bytes read with a different key that is long enough to use, so deciphering fails.
    QTest::newRow("another key") << valid << QByteArray("ANOTHERKEY000000");
    // A five-character key, below the eight the save test accepts, so the cipher refuses it.
    QTest::newRow("unusable key") << valid << QByteArray("short");
}

void TestLibraryStore::testUnreadableLibraryIsNeverOverwritten()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, key);
    TempHome home;
    if (!key.isEmpty())
        AppConfig::setLibraryKey(key);
    const QString path = home.writeFile(QStringLiteral(".config/Quillory/com.fernwick.qvry.db"), bytes);
    DomainLibrary lib;
    lib.myDomains.append(domain(QStringLiteral("in-memory.com")));
    LibraryStore store(lib);
    HookLog log;
    log.attach(store);
    const LoadResult result = store.readPrefs();
    QCOMPARE(result.status, LoadStatus::Unreadable);
    // The error names the file using the platform's native separators.
    QVERIFY(result.error.contains(QDir::toNativeSeparators(path)));
    QVERIFY(store.savingBlocked());
    QVERIFY(log.calls.isEmpty()); // no sort, sidebar, lock or scanner step
    QCOMPARE(lib.count(), 1);      // what was in memory stays

    // Marks the library unsaved, so the refusal below cannot be explained as a save skipped
    // because nothing changed.
    lib.changed = true;
    QString error;
    QVERIFY(!store.writePrefs(&error));
    QVERIFY(!error.isEmpty());
    // Kept read-only over it, the autosave writes nothing there and tells of no failure: the window
    // keeps the library in a side file instead.
    QVERIFY(store.keptReadOnly());
    // autosaveTick reports success while writing nothing, but saveCommand, the explicit save,
    // reports failure. In both cases the file keeps its bytes.
    QVERIFY(store.autosaveTick(&error));
    QVERIFY(!store.saveCommand(&error));
    QCOMPARE(readAll(path), bytes);
    // Nothing reached the file, so the library stays marked unsaved.
    QVERIFY(lib.changed);

    // Only once the user has it set aside (a new library started) does a save go in its place.
    AppConfig::setLibraryKey(AppConfig::DefaultLibraryKey);
    // Chooses a name for the unreadable file from its path and the current time, and the next line
    // moves the file there.
    const QString aside = LibraryStore::unreadableAsideName(path, QDateTime::currentDateTime());
    QVERIFY(LibraryStore::setAside(path, aside));
    QVERIFY(store.writePrefs());
    // The save writes a new file in the old place, and the moved file still holds the unreadable
    // bytes.
    QVERIFY(readAll(path) != bytes);
    QCOMPARE(readAll(aside), bytes);
}

void TestLibraryStore::testUnreadableAtStartHasFirstRunSettings_data()
{
    QTest::addColumn<bool>("readBefore"); // a library was read before the unreadable file came
    QTest::addColumn<double>("timeOut");
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<bool>("whois");
    // At the start the first-run values apply: time-out 12, a scan every 10 minutes and WHOIS on.
    // After a read, fillState's 7.5 and 25 stay, and WHOIS stays off.
    QTest::newRow("at the start") << false << 12.0 << qint64(10) << true;
    QTest::newRow("after a library was read") << true << 7.5 << qint64(25) << false;
}

void TestLibraryStore::testUnreadableAtStartHasFirstRunSettings()
{
    // The library kept read-only after a start that found its file unreadable holds what a new
    // library holds (a scanner time-out the preferences accept), and is saved with it once the
    // unreadable file is gone. A read that fails later keeps the library in memory as it was.
    QFETCH(bool, readBefore);
    TempHome home;
    DomainLibrary lib;
    LibraryStore store(lib);
    if (readBefore) {
        DomainLibrary source;
        fillState(source);
        writeLibrary(LibraryData::fromCurrent(source));
        QCOMPARE(store.readPrefs().status, LoadStatus::Loaded);
    }
    // Replaces the library with bytes that cannot be read.
    const QString path = home.writeFile(QStringLiteral(".config/Quillory/com.fernwick.qvry.db"), "not a library");
    Globals::splitterOffset = 400; // from the window file: it stays
    // Like the splitter, the group sidebar width comes from the window file and must keep the
    // value set here.
    lib.groupSplitterOffset = 220;
    // Clearing changedLocal lets the check below show that the unreadable read marks nothing as
    // locally changed.
    lib.changedLocal = false;
    QCOMPARE(store.readPrefs().status, LoadStatus::Unreadable);
    QVERIFY(store.savingBlocked());
    QTEST(Globals::timeOutWait, "timeOut");
    QTEST(Globals::autoScanMinutes, "minutes");
    QTEST(Globals::autoGetWhoIs, "whois");
    QCOMPARE(Globals::splitterOffset, 400);
    QCOMPARE(lib.groupSplitterOffset, 220);
    QVERIFY(!lib.changedLocal);
    if (!readBefore) {
        QCOMPARE(Globals::checkForUpdate, true);
        QCOMPARE(Globals::alarmType, QStringLiteral("None"));
        QCOMPARE(Globals::alarmDays, QStringLiteral("5"));
        QCOMPARE(Globals::reLoginInterval, QStringLiteral("30 Minutes"));
        QCOMPARE(Globals::logins,
                 (QStringList{"", "WordPress", "Blog", "CMS", "Newsletter", "Store", "Forum", "CPanel"}));
        QCOMPARE(lib.showGroupSidebar, true);
    }

    // Removing the unreadable file lifts the block, so the next save writes the library with these
    // settings.
    QVERIFY(QFile::remove(path));
    lib.changed = true;
    QVERIFY(store.writePrefs());
    // Resets the settings and reads through a new store, so the values compared below must come
    // from the saved file.
    Globals::resetToStartValues();
    DomainLibrary saved;
    LibraryStore reader(saved);
    QCOMPARE(reader.readPrefs().status, LoadStatus::Loaded);
    QTEST(Globals::timeOutWait, "timeOut");
    QTEST(Globals::autoScanMinutes, "minutes");
    QTEST(Globals::autoGetWhoIs, "whois");
}

void TestLibraryStore::testPartlyReadLibraryIsCopiedBeforeTheNextSave()
{
    TempHome home;
    DomainLibrary lib;
    fillState(lib);
    // A file from before the alert mail account, with 12 stray bytes at its end.
    const BlowfishCipher cipher(AppConfig::DefaultLibraryKey);
    LibraryData data = LibraryData::fromCurrent(lib);
    data.alertMail.clear();
    QByteArray bytes = LibraryFile::write(data, cipher);
    // Removes the last 4 + BlowfishCipher::encryptedSize(0) bytes of the written file, then
    // appends 12 bytes, the count the warning below names.
    bytes.chop(4 + BlowfishCipher::encryptedSize(0));
    bytes += QByteArray("\x08\0\0\0abcdefgh", 12);
    const QString path = home.writeFile(QStringLiteral(".config/Quillory/com.fernwick.qvry.db"), bytes);
    // Readable by all, as a file another program wrote under the common umask may be.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    // A umask of 022 lets group and others read new files, so the mask cannot explain the 0600
    // mode expected for the copy. The guard restores the old mask when the test returns.
    const mode_t oldMask = ::umask(022);
    const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });

    Globals::resetToStartValues();
    // A leftover alert-mail host set before the read. The read must clear it instead of keeping
    // it.
    Globals::alertMailHost = QStringLiteral("left.over.example");
    DomainLibrary loaded;
    LibraryStore store(loaded);
    const LoadResult result = store.readPrefs();
    QCOMPARE(result.status, LoadStatus::Loaded);
    // A partly readable file loads with an empty error and only a warning.
    QCOMPARE(result.error, QString());
    QCOMPARE(loaded.myDomains, lib.myDomains);
    QCOMPARE(loaded.domainGroups, lib.domainGroups);
    QCOMPARE(Globals::autoScanEmailAddress, QStringLiteral("alerts@example.com"));
    QCOMPARE(Globals::alertMailHost, QString());
    QVERIFY2(result.warning.contains(QStringLiteral("the alert mail settings in the last 12 bytes of the file "
                                                    "cannot be read: they cannot be deciphered")),
             qPrintable(result.warning));
    // A warning alone does not block saving.
    QVERIFY(!store.savingBlocked());
    QCOMPARE(readAll(path), bytes); // reading changes nothing

    // The first save keeps the file as it was, under the name the warning gave, then replaces it.
    const auto copies = [] {
        // Lists the files in the preferences folder whose names contain " unreadable ", which are
        // the copies a save keeps.
        return QDir(Paths::prefsDir()).entryList({QStringLiteral("* unreadable *")}, QDir::Files);
    };
    QVERIFY(copies().isEmpty());
    loaded.changed = true;
    QString error;
    QVERIFY2(store.writePrefs(&error), qPrintable(error));
    // The first save makes exactly one copy, and the read's warning already named it.
    QCOMPARE(copies().size(), 1);
    QVERIFY(result.warning.contains(copies().first()));
    QCOMPARE(readAll(QDir(Paths::prefsDir()).filePath(copies().first())), bytes);
    // The copy is the user's alone, whatever the original's mode.
    struct stat copy
    {
    };
    QCOMPARE(::stat(QFile::encodeName(QDir(Paths::prefsDir()).filePath(copies().first())).constData(), &copy), 0);
    // Only the owner's read and write bits are set, 0600, although the original file was readable
    // by all.
    QCOMPARE(copy.st_mode & 0777, mode_t(0600));
    const auto saved = LibraryFile::read(readAll(path), cipher, &error);
    QVERIFY2(saved.has_value(), qPrintable(error));
    // The saved file reads in full, with no alert-mail problem.
    QCOMPARE(saved->alertMailProblem, QString());
    QCOMPARE(saved->domains, lib.myDomains);

    // Later saves replace a whole file: no more copies.
    loaded.changed = true;
    QVERIFY(store.writePrefs());
    QCOMPARE(copies().size(), 1);
}

void TestLibraryStore::testWriteErrorLeavesTheLibraryUntouched()
{
    TempHome home;
    DomainLibrary lib;
    fillState(lib);
    LibraryStore store(lib);
    QVERIFY(store.writePrefs());
    const QByteArray before = readAll(Paths::libraryFile());
    const QDateTime dateBefore = Globals::prefModDate;
    // Two hundred extra domains make the new file larger than the old one, so it cannot fit under
    // the limit set below.
    for (int i = 0; i < 200; ++i)
        lib.myDomains.append(domain(QStringLiteral("more-%1.com").arg(i)));
    lib.changed = true;
    AppConfig::libraryKey(); // the config file exists before the limit is set

    // A file size limit makes the write fail part-way, as a full disk does.
    struct rlimit old{};
    // Keeps the current limit so it can be restored right after the save.
    getrlimit(RLIMIT_FSIZE, &old);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // The limit is 100 bytes above the old file's size; for example, an old file of 5000 bytes
    // allows 5100, which is less than the enlarged library needs.
    small.rlim_cur = rlim_t(before.size() + 100);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool saved = store.writePrefs(&error);
    // The limit and the signal handler are restored straight after the save, before the checks
    // that follow.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!saved);
    // The error sentence must say that the library file is unchanged.
    QVERIFY2(error.contains(QLatin1String("unchanged")), qPrintable(error));
    QCOMPARE(readAll(Paths::libraryFile()), before);
    // The failed save leaves no temporary file behind.
    QVERIFY(!QFile::exists(Paths::libraryTmpFileIn(Paths::prefsDir())));
    QVERIFY(lib.changed);
    QCOMPARE(Globals::prefModDate, dateBefore);
    QVERIFY(store.writePrefs()); // and the next try succeeds
}

void TestLibraryStore::testAutosaveWhileARecordIsBeingNamed_data()
{
    QTest::addColumn<QString>("then"); // what happens before the next tick
    QTest::addColumn<bool>("written");
    // Rows that change something other than the half-named record expect a write. Rows that change
    // nothing else, or only that record's own text, expect none.
    QTest::newRow("nothing") << "nothing" << false;
    QTest::newRow("the name typed on") << "name typed on" << false;
    QTest::newRow("another domain's notes") << "notes" << true;
    QTest::newRow("a setting") << "setting" << true;
    QTest::newRow("the name ended") << "name ended" << true;
}

void TestLibraryStore::testAutosaveWhileARecordIsBeingNamed()
{
    // A domain's notes changed, then a new domain whose name is still being typed: the autosave
    // writes the notes and the window's place, never the new record with its name half typed, and
    // the library stays unsaved until the name is ended. Ticks that find nothing else changed write
    // nothing: the same library would travel to every other computer each time.
    QFETCH(QString, then);
    QFETCH(bool, written);
    TempHome home;
    DomainLibrary lib;
    fillState(lib);
    LibraryStore store(lib);
    QVERIFY(store.writePrefs());
    // naming holds the id of the record that the hook reports as being named. Clearing it ends the
    // naming.
    QString naming = QStringLiteral("900");
    store.hooks.recordBeingNamed = [&naming] { return naming; };
    // A new record with id "900" and half-typed text. The ftpServer value marks that text, so the
    // check on disk can look for it.
    qvryDomain fresh;
    fresh.id = naming;
    fresh.name = QStringLiteral("untitled.com");
    fresh.ftpServer = QStringLiteral("half-ty");
    lib.myDomains.append(fresh);
    // Changes an existing domain's notes, so the first tick has something besides the new record
    // to write.
    lib.myDomains[1].notes = QStringLiteral("renewal due");
    lib.changed = true;
    // changedLocal is set too, and the first tick is expected to clear it and write the window
    // file.
    lib.changedLocal = true;

    // Reads the library from disk with the configured key. A file that cannot be read gives an
    // empty LibraryData.
    const auto onDisk = [] {
        const auto data = LibraryFile::read(readAll(Paths::libraryFile()), BlowfishCipher(AppConfig::libraryKey()));
        return data ? *data : LibraryData();
    };
    // Lists records from index 1 on as "id name ftpServer", so saved and in-memory records compare
    // as text.
    const auto recordsIn = [](const LibraryData& data) {
        QStringList records;
        for (qsizetype i = 1; i < data.domains.size(); ++i)
            records << data.domains[i].id + QLatin1Char(' ') + data.domains[i].name + QLatin1Char(' ')
                           + data.domains[i].ftpServer;
        return records;
    };
    QString error;
    QVERIFY2(store.autosaveTick(&error), qPrintable(error));
    QCOMPARE(onDisk().domains.value(1).notes, QStringLiteral("renewal due"));
    // Three records are on disk because the half-named one is held back.
    QCOMPARE(recordsIn(onDisk()).size(), 3);
    QVERIFY(!recordsIn(onDisk()).join(QLatin1Char(',')).contains(QLatin1String("half-ty")));
    // changed stays set because the half-named record is still unsaved, while changedLocal clears.
    QVERIFY(lib.changed);
    QVERIFY(!lib.changedLocal);
    QVERIFY(QFileInfo::exists(Paths::windowFile()));

    const QByteArray first = readAll(Paths::libraryFile());
    qvryDomain& named = lib.myDomains.last();
    if (then == QLatin1String("name typed on")) {
        named.ftpServer = QStringLiteral("half-typed.com");
    } else if (then == QLatin1String("notes")) {
        lib.myDomains[3].notes = QStringLiteral("moved away");
    } else if (then == QLatin1String("setting")) {
        Globals::DNS.append(QStringLiteral("ns2.example.com"));
    } else if (then == QLatin1String("name ended")) {
        // Ends the name: name and server get their final text, and clearing naming tells the store
        // that no record is being named.
        named.name = named.ftpServer = QStringLiteral("half-typed.com");
        naming.clear();
    }
    lib.changed = true;
    QVERIFY2(store.autosaveTick(&error), qPrintable(error));
    // Whether the file's bytes changed shows whether this tick wrote.
    QCOMPARE(readAll(Paths::libraryFile()) != first, written);
    const LibraryData saved = onDisk();
    QCOMPARE(saved.domains.value(3).notes, lib.myDomains[3].notes);
    QCOMPARE(saved.DNS, Globals::DNS);
    // The expected records are the in-memory ones, minus the last while it is still being named.
    QStringList records = recordsIn(LibraryData::fromCurrent(lib));
    if (!naming.isEmpty())
        records.removeLast();
    QCOMPARE(recordsIn(saved), records);
    // changed stays set exactly as long as a record is still being named.
    QCOMPARE(lib.changed, !naming.isEmpty());
}

void TestLibraryStore::testVersionAdjustments_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("sidebar");
    QTest::addColumn<int>("sidebarWidth");
    QTest::addColumn<bool>("sounds");
    QTest::addColumn<qint64>("minutes");
    // Version 2.0 turns the sidebar on and narrows it from 200 to 129, while 2.099999 already
    // keeps the stored values, so the dividing line lies between those two versions. Below 3,
    // sounds and scan minutes go back to true and 10; at 3, the stored false and 25 stay.
    QTest::newRow("2.0") << "2.0" << true << 129 << true << qint64(10);
    QTest::newRow("2.09999") << "2.099999" << false << 200 << true << qint64(10);
    QTest::newRow("2.5") << "2.5" << false << 200 << true << qint64(10);
    QTest::newRow("3") << "3" << false << 200 << false << qint64(25);
}

void TestLibraryStore::testVersionAdjustments()
{
    QFETCH(QString, version);
    TempHome home;
    DomainLibrary source;
    fillState(source);
    source.showGroupSidebar = false;
    LibraryData data = LibraryData::fromCurrent(source);
    // Only the version text changes. Everything else comes from fillState, with the sidebar off.
    data.versionText = version;
    writeLibrary(data);
    DomainLibrary lib;
    lib.groupSplitterOffset = 200; // as the window file left it
    LibraryStore store(lib);
    QCOMPARE(store.readPrefs().status, LoadStatus::Loaded);
    QTEST(lib.showGroupSidebar, "sidebar");
    QTEST(lib.groupSplitterOffset, "sidebarWidth");
    QTEST(Globals::playSounds, "sounds");
    QTEST(Globals::autoScanMinutes, "minutes");
}

void TestLibraryStore::testConversionOnFirstStart_data()
{
    QTest::addColumn<bool>("dropbox");
    QTest::newRow("preferences folder") << false;
    QTest::newRow("Dropbox folder") << true;
}

void TestLibraryStore::testConversionOnFirstStart()
{
    QFETCH(bool, dropbox);
    TempHome home;
    // Copies one file of older data from the fixtures folder into the older data folder under the
    // fresh home.
    const auto copyFixture = [&](const char* name) {
        QFile in(QStringLiteral(QUILLORY_FIXTURES "/store/legacy/") + QLatin1String(name));
        QVERIFY(in.open(QIODevice::ReadOnly));
        home.writeFile(QStringLiteral(".config/Quillory/Quillory Data/") + QLatin1String(name), in.readAll());
    };
    copyFixture(".data");
    copyFixture(".vxdma");
    if (dropbox) {
        home.writeFile(QStringLiteral(".config/Quillory/com.fernwick.qvry.netreg"), "True\n");
        QVERIFY(QDir().mkpath(Paths::dropboxLibraryDir())); // as the link made it
    }
    // A DNS list set before the read. The older layout has no list, so the conversion must keep
    // this one.
    Globals::DNS = QStringList{QString(), QStringLiteral("kept.dns")};
    DomainLibrary lib;
    LibraryStore store(lib);
    int asked = 0;
    QByteArray converted;
    int recordsWhenOffered = -1;
    // The hook runs in the middle of readPrefs and captures the file bytes and the record count at
    // that moment.
    store.hooks.offerToDeleteOldData = [&] {
        ++asked;
        // Offered once the library made from the older data is read: the read holds nothing, and
        // the older data is the window's to delete on the user's answer.
        converted = readAll(Paths::libraryFile());
        recordsWhenOffered = lib.count();
        QVERIFY(!store.readInProgress());
    };
    const LoadResult result = store.readPrefs();
    QVERIFY(!converted.isEmpty());
    // The file at result.path is the one converted, unchanged since the offer was made.
    QCOMPARE(readAll(result.path), converted);
    QCOMPARE(result.status, LoadStatus::Loaded);
    QVERIFY(result.converted);
    // The older data reads as version 1.7.
    QCOMPARE(result.version, 1.7);
    QCOMPARE(asked, 1);
    QCOMPARE(recordsWhenOffered, 3);
    QVERIFY(store.fileHoldsTheLibraryRead());
    // The older data stays in place until the window deletes it.
    QVERIFY(QFile::exists(Paths::legacyDomainsFile()));
    QCOMPARE(QFileInfo(result.path).absolutePath(), dropbox ? Paths::dropboxLibraryDir() : Paths::prefsDir());
    QCOMPARE(lib.count(), 3);
    QCOMPARE(lib.myDomains[1].name, QStringLiteral("example.com"));
    for (int i = 1; i <= 3; ++i) {
        // Converted domains come in inactive, and each one has an id.
        QCOMPARE(lib.myDomains[i].active, false);
        QVERIFY(!lib.myDomains[i].id.isEmpty());
    }
    QCOMPARE(Globals::logins, (QStringList{"", "WordPress", "Blog", "CMS", "Newsletter", "Store", "Forum", "CPanel"}));
    QCOMPARE(Globals::DNS, (QStringList{"", "kept.dns"})); // no list in the older layout
    QCOMPARE(Globals::playSounds, true);
    QCOMPARE(Globals::autoScanMinutes, 10);
    QCOMPARE(Globals::restrictAccess, true);
    QVERIFY(PasswordHash::verify(QStringLiteral("old secret"), Globals::restrictPassword));
    QCOMPARE(lib.showGroupSidebar, false);
    QVERIFY(lib.domainGroups.isEmpty());

    // A later start reads the converted file and converts nothing again.
    QVERIFY(store.writePrefs());
    asked = 0;
    QCOMPARE(store.readPrefs().converted, false);
    QCOMPARE(asked, 0);
}

void TestLibraryStore::testConversionIntoALinkSaysSo()
{
    // Older data and, in the library file's place, a link to a file that is not there: the
    // conversion writes nothing through the link, and the sentence says that a link is there, and
    // where it leads.
    TempHome home;
    for (const char* name : {".data", ".vxdma"}) {
        QFile in(QStringLiteral(QUILLORY_FIXTURES "/store/legacy/") + QLatin1String(name));
        QVERIFY(in.open(QIODevice::ReadOnly));
        home.writeFile(QStringLiteral(".config/Quillory/Quillory Data/") + QLatin1String(name), in.readAll());
    }
    Paths::ensurePrefsDir();
    const QString pointsTo = home.filePath(QStringLiteral("Elsewhere/library.db"));
    // Puts a symbolic link to a missing file where the library file belongs.
    QVERIFY(QFile::link(pointsTo, Paths::libraryFile()));
    DomainLibrary lib;
    LibraryStore store(lib);
    // Any offer here fails the test, because nothing may be converted.
    store.hooks.offerToDeleteOldData = [] {
        QFAIL("nothing was converted to offer");
    };
    const LoadResult result = store.readPrefs();
    QCOMPARE(result.status, LoadStatus::Unreadable);
    QVERIFY2(result.error.contains(QStringLiteral("a link to “%1”").arg(QDir::toNativeSeparators(pointsTo))),
             qPrintable(result.error));
    // The error must not carry the system's message for a file that already exists.
    QVERIFY2(!result.error.contains(QString::fromLocal8Bit(std::strerror(EEXIST))), qPrintable(result.error));
    // Nothing was written through the link, since its target still does not exist.
    QVERIFY(!QFileInfo::exists(pointsTo));
    QVERIFY(QFile::exists(Paths::legacyDomainsFile()));
}

void TestLibraryStore::testConversionNeverMakesTheDropboxFolder_data()
{
    QTest::addColumn<QString>("present"); // below HOME; empty: no Dropbox folder at all
    QTest::newRow("no Dropbox folder") << QString();
    QTest::newRow("no library folder in it") << QStringLiteral("Dropbox");
}

void TestLibraryStore::testConversionNeverMakesTheDropboxFolder()
{
    // Older data and the Dropbox marker, but the folder is not there (moved, not synced yet): the
    // conversion makes no folder and writes nothing, as a save would not, and says so in the same
    // words a save does. The older data stays, and nothing is saved until the user decides.
    QFETCH(QString, present);
    TempHome home;
    for (const char* name : {".data", ".vxdma"}) {
        QFile in(QStringLiteral(QUILLORY_FIXTURES "/store/legacy/") + QLatin1String(name));
        QVERIFY(in.open(QIODevice::ReadOnly));
        home.writeFile(QStringLiteral(".config/Quillory/Quillory Data/") + QLatin1String(name), in.readAll());
    }
    home.writeFile(QStringLiteral(".config/Quillory/com.fernwick.qvry.netreg"), "True\n");
    if (!present.isEmpty())
        QVERIFY(QDir().mkpath(home.filePath(present)));

    // A separate store in the same state tries to save, which gives the sentence that the read's
    // error must contain.
    QString saveError;
    {
        DomainLibrary other;
        LibraryStore saver(other);
        QVERIFY(!saver.writePrefs(&saveError));
    }
    DomainLibrary lib;
    LibraryStore store(lib);
    int asked = 0;
    store.hooks.offerToDeleteOldData = [&] { ++asked; };
    const LoadResult result = store.readPrefs();
    QCOMPARE(result.status, LoadStatus::Unreadable);
    QVERIFY(!result.converted);
    QCOMPARE(asked, 0);
    QVERIFY2(result.error.contains(saveError), qPrintable(result.error));
    QVERIFY(result.error.contains(QDir::toNativeSeparators(Paths::dropboxLibraryDir())));
    // The library folder is still missing, and the shared parent folder exists only in the row
    // that created it.
    QVERIFY(!QFileInfo::exists(Paths::dropboxLibraryDir()));
    QCOMPARE(QFileInfo::exists(home.filePath(QStringLiteral("Dropbox"))), !present.isEmpty());
    QVERIFY(QFile::exists(Paths::legacyDomainsFile()));
    QVERIFY(!QFile::exists(Paths::libraryFileIn(Paths::prefsDir())));
    lib.changed = true;
    // Saving stays refused, and it still creates no folder.
    QVERIFY(!store.writePrefs());
    QVERIFY(!QFileInfo::exists(Paths::dropboxLibraryDir()));
}

void TestLibraryStore::testPlainPasswordIsUpgraded()
{
    TempHome home;
    DomainLibrary source;
    fillState(source);
    LibraryData data = LibraryData::fromCurrent(source);
    // A password stored unhashed in the file.
    data.restrictPassword = QStringLiteral("plain old");
    writeLibrary(data);
    DomainLibrary lib;
    LibraryStore store(lib);
    store.readPrefs();
    // The read hashes the password in memory, and the hash still verifies the plain text.
    QVERIFY(PasswordHash::isHashed(Globals::restrictPassword));
    QVERIFY(PasswordHash::verify(QStringLiteral("plain old"), Globals::restrictPassword));
    QVERIFY(store.writePrefs());
    const auto stored = LibraryFile::read(readAll(Paths::libraryFile()), BlowfishCipher(AppConfig::DefaultLibraryKey));
    QVERIFY(stored.has_value());
    // The next save stores the hash instead of the plain text.
    QVERIFY(PasswordHash::isHashed(stored->restrictPassword));
}

void TestLibraryStore::testSortAndSidebarTables()
{
    QCOMPARE(LibraryStore::sortColumnFor(QStringLiteral("expiration")), 5);
    QCOMPARE(LibraryStore::sortColumnFor(QStringLiteral("Domain")), 0);
    QCOMPARE(LibraryStore::sortColumnFor(QStringLiteral("DNS")), 9);
    QCOMPARE(LibraryStore::sortColumnFor(QStringLiteral("group")), 10);
    QCOMPARE(LibraryStore::sortMenuItemFor(QStringLiteral("Group")), QStringLiteral("SortDomainsByGroup"));
    // "Custom" and an empty name both fall back to column 11, and "Custom" has no menu item.
    QCOMPARE(LibraryStore::sortColumnFor(QStringLiteral("Custom")), 11);
    QCOMPARE(LibraryStore::sortColumnFor(QString()), 11);
    QCOMPARE(LibraryStore::sortMenuItemFor(QStringLiteral("Custom")), QString());

    DomainLibrary lib;
    // Two groups share the id "5", and a third group has an empty id.
    lib.appendGroup(QStringLiteral("A"), QStringLiteral("5"));
    lib.appendGroup(QStringLiteral("B"), QStringLiteral("5"));
    lib.appendGroup(QStringLiteral("C"), QString());
    lib.selectedGroup = QStringLiteral("5");
    lib.showGroupSidebar = true;
    // Rows count groups from 1, so the second group, B, is row 2, and row 0 means no row.
    QCOMPARE(LibraryStore::selectedSidebarRow(lib), 2); // the later of two equal IDs
    lib.showGroupSidebar = false;
    // With the sidebar hidden, the row is 0 whatever is selected.
    QCOMPARE(LibraryStore::selectedSidebarRow(lib), 0);
    lib.showGroupSidebar = true;
    lib.selectedGroup = QStringLiteral("gone");
    // An id that no group has gives row 0.
    QCOMPARE(LibraryStore::selectedSidebarRow(lib), 0);
    lib.selectedGroup.clear();
    QCOMPARE(LibraryStore::selectedSidebarRow(lib), 0); // not the group without an ID
}

// Runs the tests with a core application object only, without any GUI.
QTEST_GUILESS_MAIN(TestLibraryStore)
#include "TestLibraryStore.moc"
