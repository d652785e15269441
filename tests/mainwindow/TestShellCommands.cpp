/*
 * Drives the backup, manual and scanner commands of ShellCommands in a temporary HOME, with the
 * folder dialog and the message boxes answered from queues. It checks the bytes that land in the
 * chosen folder, how often the dialog was asked, and each message shown. Each backup test writes a
 * library at the configured path and queues a folder with FileDialogs::queueAnswer; an empty
 * answer means Cancel. Some tests also queue a button label for the replace question before
 * calling backupDomainLibrary. The save callback may rewrite the library before the copy, and the
 * memory callback returns bytes to back up when the file on disk cannot be read.
 */
#include "mainwindow/ShellCommands.h"
#include "platform/AppConfig.h"
#include "platform/FileDialogs.h"
#include "platform/OpenUrl.h"
#include "platform/Paths.h"
#include "platform/SafeFileWriter.h"
#include "platform/UserMessages.h"
#include "scanner/winTest.h"
#include "support/ReadQuestions.h"
#include "support/SmallDisk.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {
// Returns an empty array when the file is missing or cannot be opened, so comparing with an empty
// QByteArray also checks that no backup was written.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A library file holding one domain of this name: what a backup copies. The same bytes each time
// in a test program's run.
QByteArray lib(const QString& key)
{
    // The key in place in this HOME, as on a computer that saved before: the backup reads it.
    AppConfig::libraryKey();
    // Keyed by domain name: a missing key is built once and stored, and later calls return the
    // stored copy, so a file written early in a test compares equal with lib() called again later.
    static QHash<QString, QByteArray> made;
    if (!made.contains(key))
        made.insert(key, libraryWith(key, false));
    return made.value(key);
}
} // namespace

// Backup Domain Library and the manual: what lands on disk and what the user is told.
class TestShellCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // With unsaved changes the save callback must run exactly once before the copy; without them
    // it must not run, and the file already on disk is what gets copied.
    void testBackupSavesFirstWhenChanged_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::newRow("unsaved changes") << true;
        QTest::newRow("no changes") << false;
    }

    void testBackupSavesFirstWhenChanged()
    {
        QFETCH(bool, changed);
        TempHome home;
        home.writeFile(".config/Quillory/com.fernwick.qvry.db", lib("before"));
        const QString folder = home.filePath("Backups");
        QDir().mkpath(folder);
        FileDialogs::queueAnswer(folder);
        int saves = 0;
        // Counts its calls and rewrites the library on disk, so the copied bytes show whether the
        // save ran before the copy ("after") or not ("before"); returning true reports a
        // successful save.
        const auto save = [&](QString*) {
            ++saves;
            home.writeFile(".config/Quillory/com.fernwick.qvry.db", lib("after"));
            return true;
        };
        QVERIFY(ShellCommands::backupDomainLibrary(nullptr, changed, save));
        QCOMPARE(saves, changed ? 1 : 0);
        QCOMPARE(readAll(folder + "/com.fernwick.qvry.db"), changed ? lib("after") : lib("before"));
        // No .tmp file may be left next to the backup after a success.
        QVERIFY(!QFile::exists(folder + "/com.fernwick.qvry.db.tmp"));
        // A successful backup of a readable file shows no message at all.
        QVERIFY(UserMessages::shown().isEmpty());
    }

    // With the .netreg file holding True, the backup must copy the library in the synced folder
    // under HOME rather than the local one; the different domain names in the two files show which
    // one was copied.
    void testBackupTakesTheDropboxLibrary()
    {
        TempHome home;
        home.writeFile(".config/Quillory/com.fernwick.qvry.db", lib("local"));
        home.writeFile(".config/Quillory/com.fernwick.qvry.netreg", "True");
        home.writeFile("Dropbox/Quillory Library/com.fernwick.qvry.db", lib("synced"));
        const QString folder = home.filePath("Backups");
        QDir().mkpath(folder);
        FileDialogs::queueAnswer(folder);
        QVERIFY(ShellCommands::backupDomainLibrary(nullptr, false, {}));
        QCOMPARE(readAll(folder + "/com.fernwick.qvry.db"), lib("synced"));
    }

    // With no library file and no memory callback, the command fails before any folder is asked
    // for and shows exactly one message, titled by nothingToBackUpTitle().
    void testNoLibraryNoDialog()
    {
        TempHome home;
        QVERIFY(!ShellCommands::backupDomainLibrary(nullptr, false, {}));
        QCOMPARE(FileDialogs::asked(), 0);
        QCOMPARE(UserMessages::shown().size(), 1);
        QCOMPARE(UserMessages::lastShown().title, ShellCommands::nothingToBackUpTitle());
    }

    void testBackupWhereTheFileCannotBeRead_data()
    {
        QTest::addColumn<QByteArray>("file"); // in the library's place; empty: none there
        QTest::addColumn<bool>("openHere");   // a library of the user's is open here
        QTest::newRow("unreadable bytes, a library open here") << QByteArray(3000, '\x05') << true;
        QTest::newRow("unreadable bytes, nothing open here") << QByteArray(3000, '\x05') << false;
        QTest::newRow("no file, a library open here") << QByteArray() << true;
    }

    void testBackupWhereTheFileCannotBeRead()
    {
        // A backup holds a library that can be read: the library open here when the file cannot be
        // read or is gone, and the user is told; nothing, and the user is told why, with neither.
        QFETCH(QByteArray, file);
        QFETCH(bool, openHere);
        TempHome home;
        const QByteArray inMemory = openHere ? lib("open here") : QByteArray();
        if (!file.isEmpty())
            home.writeFile(".config/Quillory/com.fernwick.qvry.db", file);
        const QString folder = home.filePath("Backups");
        QDir().mkpath(folder);
        FileDialogs::queueAnswer(folder);
        const auto memory = [&](QString*) {
            return inMemory;
        };
        // The outcome follows inMemory alone. With bytes in memory, the backup succeeds, writes
        // exactly those bytes, asks for a folder once and shows the open-here title. With none, no
        // dialog opens and "Backup Failed" is shown.
        QCOMPARE(ShellCommands::backupDomainLibrary(nullptr, false, {}, memory), !inMemory.isEmpty());
        QCOMPARE(readAll(folder + "/com.fernwick.qvry.db"), inMemory);
        QCOMPARE(FileDialogs::asked(), inMemory.isEmpty() ? 0 : 1);
        QCOMPARE(UserMessages::shown().size(), 1);
        QCOMPARE(UserMessages::lastShown().title,
                 inMemory.isEmpty() ? QStringLiteral("Backup Failed")
                                    : ShellCommands::backupOfTheLibraryOpenHereTitle());
        const QString said = UserMessages::lastShown().explanation;
        // In every row the message names the library path with native separators and says whether
        // the file was missing or could not be read.
        QVERIFY2(said.contains(QDir::toNativeSeparators(Paths::libraryFile())), qPrintable(said));
        QVERIFY2(
            said.contains(file.isEmpty() ? QStringLiteral("no library file") : QStringLiteral("could not be read")),
            qPrintable(said));
        // Names quoted as every other text of the program quotes them.
        QVERIFY2(!said.contains(QLatin1Char('"')), qPrintable(said));
        // Only a backup that was written names its destination folder, in curly quotes.
        if (!inMemory.isEmpty())
            QVERIFY2(said.contains(QStringLiteral("“%1”").arg(QDir::toNativeSeparators(folder))), qPrintable(said));
    }

    // An empty folder answer acts as Cancel: nothing is copied and no message follows, but the
    // dialog was still asked once, with its title and prompt.
    void testCancelCopiesNothing()
    {
        TempHome home;
        home.writeFile(".config/Quillory/com.fernwick.qvry.db", lib("library"));
        FileDialogs::queueAnswer(QString());
        QVERIFY(!ShellCommands::backupDomainLibrary(nullptr, false, {}));
        QCOMPARE(FileDialogs::asked(), 1);
        // The folder chooser said what the folder is for.
        QCOMPARE(FileDialogs::lastAsked(),
                 (QStringList{"QVRY Data Backup", "Please choose a location to create your QVRY Data Backup."}));
        QVERIFY(UserMessages::shown().isEmpty());
    }

    // The answer is matched against the labels of the replace question's buttons; "&Replace" keeps
    // its accelerator ampersand.
    void testAnOlderBackupIsReplacedOnlyWhenConfirmed_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("replace") << "&Replace" << true;
        QTest::newRow("cancel") << "Cancel" << false;
    }

    void testAnOlderBackupIsReplacedOnlyWhenConfirmed()
    {
        QFETCH(QString, answer);
        QFETCH(bool, replaced);
        TempHome home;
        home.writeFile(".config/Quillory/com.fernwick.qvry.db", lib("library"));
        // writeFile returns the full path, so the older backup can be read back after the command.
        const QString older = home.writeFile("Backups/com.fernwick.qvry.db", "older backup");
        FileDialogs::queueAnswer(home.filePath("Backups"));
        UserMessages::queueAnswer(answer);
        // The return value is not checked here; the outcome is judged from the message title and
        // from the bytes in the older file.
        ShellCommands::backupDomainLibrary(nullptr, false, {});
        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("A Backup Already Exists"));
        QCOMPARE(readAll(older), replaced ? lib("library") : QByteArray("older backup"));
    }

    // Choosing the folder that holds the library itself is refused with "Choose Another Folder",
    // and the library keeps its bytes.
    void testTheLibraryFolderItselfIsRefused()
    {
        TempHome home;
        const QString library = home.writeFile(".config/Quillory/com.fernwick.qvry.db", lib("library"));
        FileDialogs::queueAnswer(Paths::prefsDir());
        QVERIFY(!ShellCommands::backupDomainLibrary(nullptr, false, {}));
        QCOMPARE(readAll(library), lib("library"));
        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("Choose Another Folder"));
    }

    // A folder that doesn't exist makes the copy fail. The title is "Backup Failed", one beep
    // sounds, and the message quotes that folder with native separators.
    void testFailedCopyIsReported()
    {
        TempHome home;
        home.writeFile(".config/Quillory/com.fernwick.qvry.db", lib("library"));
        FileDialogs::queueAnswer(home.filePath("does/not/exist"));
        QVERIFY(!ShellCommands::backupDomainLibrary(nullptr, false, {}));
        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("Backup Failed"));
        QCOMPARE(UserMessages::beepCount(), 1);
        const QString said = UserMessages::lastShown().explanation;
        QVERIFY2(said.contains(QStringLiteral("“%1”").arg(QDir::toNativeSeparators(home.filePath("does/not/exist")))),
                 qPrintable(said));
    }

    // With the file as last saved on disk, the backup still succeeds but warns that it lacks the
    // latest changes; with no file, it fails.
    void testBackupAfterAFailedSave_data()
    {
        QTest::addColumn<bool>("libraryThere");
        QTest::addColumn<bool>("backedUp");
        QTest::addColumn<QString>("title");
        QTest::newRow("the file as last saved is copied") << true << true << "The Backup Lacks Your Latest Changes";
        QTest::newRow("no file to copy") << false << false << "Backup Failed";
    }

    void testBackupAfterAFailedSave()
    {
        // The save's own message may have been held back (the autosave showed the same text a
        // moment ago): the backup says itself what the failed save means for it.
        QFETCH(bool, libraryThere);
        QFETCH(bool, backedUp);
        QFETCH(QString, title);
        TempHome home;
        if (libraryThere)
            home.writeFile(".config/Quillory/com.fernwick.qvry.db", lib("as last saved"));
        const QString folder = home.filePath("Backups");
        QDir().mkpath(folder);
        FileDialogs::queueAnswer(folder);
        const QString saveError = QStringLiteral("The file “x” could not be written (write: No space left on device).");
        // The save always fails and fills in its error text; the one message shown must carry that
        // text whether or not a backup was made.
        const auto save = [&](QString* error) {
            *error = saveError;
            return false;
        };
        QCOMPARE(ShellCommands::backupDomainLibrary(nullptr, true, save), backedUp);
        QCOMPARE(readAll(folder + "/com.fernwick.qvry.db"), backedUp ? lib("as last saved") : QByteArray());
        QCOMPARE(UserMessages::shown().size(), 1);
        QCOMPARE(UserMessages::lastShown().title, title);
        QVERIFY2(UserMessages::lastShown().explanation.contains(saveError),
                 qPrintable(UserMessages::lastShown().explanation));
        if (backedUp) {
            QVERIFY(UserMessages::lastShown().explanation.contains("latest changes"));
            QVERIFY(UserMessages::lastShown().explanation.contains(
                QStringLiteral("“%1”").arg(QDir::toNativeSeparators(folder))));
        }
    }

    void testBackupOnAFullDiskKeepsTheOlderBackup_data()
    {
        QTest::addColumn<int>("step"); // of the writer that fails; -1: a full tmpfs under the backup folder
        // The step is stored as an int to fit the column, and the test casts it back to
        // SafeFileWriter::Step.
        QTest::newRow("write fails") << int(SafeFileWriter::Step::Write);
        QTest::newRow("flush fails") << int(SafeFileWriter::Step::Flush);
        QTest::newRow("full tmpfs") << -1;
    }

    void testBackupOnAFullDiskKeepsTheOlderBackup()
    {
        QFETCH(int, step);
        TempHome home;
        // A 20000-character domain name makes the library far larger than the short older backup.
        home.writeFile(".config/Quillory/com.fernwick.qvry.db", lib(QString(20000, QLatin1Char('n'))));
        const QString folder = home.filePath("Backups");
        QDir().mkpath(folder);
        std::unique_ptr<SmallDisk> disk;
        // Only the tmpfs row mounts a 64 KiB disk over the backup folder; where mounting fails,
        // the row is skipped with the reason given.
        if (step < 0) {
            disk = std::make_unique<SmallDisk>(folder, 64 * 1024);
            if (!disk->mounted())
                QSKIP(qPrintable(disk->error()));
        }
        // The older backup is written before the disk is filled or a failure is set up, so it
        // already exists when the replace is tried.
        const QString older = home.writeFile("Backups/com.fernwick.qvry.db", "older backup");
        // Either the disk is filled up, or the writer's next Write or Flush step is made to fail
        // with ENOSPC.
        if (disk)
            QVERIFY(disk->fill());
        else
            SafeFileWriter::failNextForTests(SafeFileWriter::Step(step), ENOSPC);
        FileDialogs::queueAnswer(folder);
        // Replace is confirmed, so the failure comes from the writing itself and not from the
        // user's refusal.
        UserMessages::queueAnswer("&Replace");
        QVERIFY(!ShellCommands::backupDomainLibrary(nullptr, false, {}));
        SafeFileWriter::failNextForTests(SafeFileWriter::Step::Write, 0);
        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("Backup Failed"));
        // The message must carry the system's own text for ENOSPC, decoded from the local
        // encoding.
        QVERIFY2(UserMessages::lastShown().explanation.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
                 qPrintable(UserMessages::lastShown().explanation));
        QCOMPARE(readAll(older), QByteArray("older backup"));
        // Hidden files are listed too, so a leftover temporary file would show up; on the tmpfs
        // the only other entry is SmallDisk's filler.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase),
                 disk ? QStringList({"com.fernwick.qvry.db", "filler"}) : QStringList{"com.fernwick.qvry.db"});
    }

    void testMissingManual()
    {
        TempHome home;
        OpenUrl::clearOpened();
        // First confirms that no candidate path exists in this HOME, so the missing-manual branch
        // is the one taken. The test then expects one beep, the exact title and text, and no URL
        // opened.
        for (const QString& candidate : ShellCommands::manualCandidates())
            QVERIFY(!QFileInfo::exists(candidate));
        ShellCommands::openManual(nullptr);
        QCOMPARE(UserMessages::beepCount(), 1);
        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("QVRY Manual Could Not Be Found"));
        QCOMPARE(UserMessages::lastShown().explanation,
                 QStringLiteral("The Quillory Manual couldn't be found. Please redownload Quillory from the "
                                "Fernwick website to obtain this file."));
        QVERIFY(OpenUrl::opened().isEmpty());
    }

    void testScanWithoutScannerWindowFails()
    {
        // A null scanner window makes scanDomains throw something derived from std::exception.
        QVERIFY_THROWS_EXCEPTION(std::exception, ShellCommands::scanDomains(nullptr, nullptr));
    }

    void testScanShowsTheSameScannerUntilHidden()
    {
        TempHome home;
        QWidget main;
        main.show();
        winTest scanner(&main);
        // Runs twice on the same winTest. Each time, a zero-delay timer fires while scanDomains is
        // still running, checks that the scanner is visible and clicks Close. scanDomains must
        // then return with the scanner hidden.
        for (int run = 0; run < 2; ++run) {
            QTimer::singleShot(0, &scanner, [&] {
                QVERIFY(scanner.isVisible());
                scanner.btnClose->click();
            });
            ShellCommands::scanDomains(&scanner, &main);
            QVERIFY(!scanner.isVisible());
        }
    }
};

QTEST_MAIN(TestShellCommands)
#include "TestShellCommands.moc"
