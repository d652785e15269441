#include "mainwindow/ShellCommands.h"
#include "platform/FileDialogs.h"
#include "platform/OpenUrl.h"
#include "platform/Paths.h"
#include "platform/SafeFileWriter.h"
#include "platform/UserMessages.h"
#include "scanner/winTest.h"
#include "support/SmallDisk.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// Backup Domain Library and the manual: what lands on disk and what the user is told.
class TestShellCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
        home.writeFile(".config/Quillory/com.fernwick.qvry.db", "before");
        const QString folder = home.filePath("Backups");
        QDir().mkpath(folder);
        FileDialogs::queueAnswer(folder);
        int saves = 0;
        const auto save = [&](QString*) {
            ++saves;
            home.writeFile(".config/Quillory/com.fernwick.qvry.db", "after");
            return true;
        };
        QVERIFY(ShellCommands::backupDomainLibrary(nullptr, changed, save));
        QCOMPARE(saves, changed ? 1 : 0);
        QCOMPARE(readAll(folder + "/com.fernwick.qvry.db"), changed ? QByteArray("after") : QByteArray("before"));
        QVERIFY(!QFile::exists(folder + "/com.fernwick.qvry.db.tmp"));
        QVERIFY(UserMessages::shown().isEmpty());
    }

    void testBackupTakesTheDropboxLibrary()
    {
        TempHome home;
        home.writeFile(".config/Quillory/com.fernwick.qvry.db", "local");
        home.writeFile(".config/Quillory/com.fernwick.qvry.netreg", "True");
        home.writeFile("Dropbox/Quillory Library/com.fernwick.qvry.db", "synced");
        const QString folder = home.filePath("Backups");
        QDir().mkpath(folder);
        FileDialogs::queueAnswer(folder);
        QVERIFY(ShellCommands::backupDomainLibrary(nullptr, false, {}));
        QCOMPARE(readAll(folder + "/com.fernwick.qvry.db"), QByteArray("synced"));
    }

    void testNoLibraryNoDialog()
    {
        TempHome home;
        QVERIFY(!ShellCommands::backupDomainLibrary(nullptr, false, {}));
        QCOMPARE(FileDialogs::asked(), 0);
        QVERIFY(UserMessages::shown().isEmpty());
    }

    void testCancelCopiesNothing()
    {
        TempHome home;
        home.writeFile(".config/Quillory/com.fernwick.qvry.db", "library");
        FileDialogs::queueAnswer(QString());
        QVERIFY(!ShellCommands::backupDomainLibrary(nullptr, false, {}));
        QCOMPARE(FileDialogs::asked(), 1);
        // The folder chooser said what the folder is for.
        QCOMPARE(FileDialogs::lastAsked(),
                 (QStringList{"QVRY Data Backup", "Please choose a location to create your QVRY Data Backup."}));
        QVERIFY(UserMessages::shown().isEmpty());
    }

    void testAnOlderBackupIsReplacedOnlyWhenConfirmed_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QByteArray>("left");
        QTest::newRow("replace") << "&Replace" << QByteArray("library");
        QTest::newRow("cancel") << "Cancel" << QByteArray("older backup");
    }

    void testAnOlderBackupIsReplacedOnlyWhenConfirmed()
    {
        QFETCH(QString, answer);
        QFETCH(QByteArray, left);
        TempHome home;
        home.writeFile(".config/Quillory/com.fernwick.qvry.db", "library");
        const QString older = home.writeFile("Backups/com.fernwick.qvry.db", "older backup");
        FileDialogs::queueAnswer(home.filePath("Backups"));
        UserMessages::queueAnswer(answer);
        ShellCommands::backupDomainLibrary(nullptr, false, {});
        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("A Backup Already Exists"));
        QCOMPARE(readAll(older), left);
    }

    void testTheLibraryFolderItselfIsRefused()
    {
        TempHome home;
        const QString library = home.writeFile(".config/Quillory/com.fernwick.qvry.db", "library");
        FileDialogs::queueAnswer(Paths::prefsDir());
        QVERIFY(!ShellCommands::backupDomainLibrary(nullptr, false, {}));
        QCOMPARE(readAll(library), QByteArray("library"));
        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("Choose Another Folder"));
    }

    void testFailedCopyIsReported()
    {
        TempHome home;
        home.writeFile(".config/Quillory/com.fernwick.qvry.db", "library");
        FileDialogs::queueAnswer(home.filePath("does/not/exist"));
        QVERIFY(!ShellCommands::backupDomainLibrary(nullptr, false, {}));
        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("Backup Failed"));
        QCOMPARE(UserMessages::beepCount(), 1);
    }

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
            home.writeFile(".config/Quillory/com.fernwick.qvry.db", "as last saved");
        const QString folder = home.filePath("Backups");
        QDir().mkpath(folder);
        FileDialogs::queueAnswer(folder);
        const QString saveError = QStringLiteral("The file “x” could not be written (write: No space left on device).");
        const auto save = [&](QString* error) {
            *error = saveError;
            return false;
        };
        QCOMPARE(ShellCommands::backupDomainLibrary(nullptr, true, save), backedUp);
        QCOMPARE(readAll(folder + "/com.fernwick.qvry.db"), backedUp ? QByteArray("as last saved") : QByteArray());
        QCOMPARE(UserMessages::shown().size(), 1);
        QCOMPARE(UserMessages::lastShown().title, title);
        QVERIFY2(UserMessages::lastShown().explanation.contains(saveError),
                 qPrintable(UserMessages::lastShown().explanation));
        if (backedUp)
            QVERIFY(UserMessages::lastShown().explanation.contains("latest changes"));
    }

    void testBackupOnAFullDiskKeepsTheOlderBackup_data()
    {
        QTest::addColumn<int>("step"); // of the writer that fails; -1: a full tmpfs under the backup folder
        QTest::newRow("write fails") << int(SafeFileWriter::Step::Write);
        QTest::newRow("flush fails") << int(SafeFileWriter::Step::Flush);
        QTest::newRow("full tmpfs") << -1;
    }

    void testBackupOnAFullDiskKeepsTheOlderBackup()
    {
        QFETCH(int, step);
        TempHome home;
        home.writeFile(".config/Quillory/com.fernwick.qvry.db", QByteArray(20000, 'n'));
        const QString folder = home.filePath("Backups");
        QDir().mkpath(folder);
        std::unique_ptr<SmallDisk> disk;
        if (step < 0) {
            disk = std::make_unique<SmallDisk>(folder, 64 * 1024);
            if (!disk->mounted())
                QSKIP(qPrintable(disk->error()));
        }
        const QString older = home.writeFile("Backups/com.fernwick.qvry.db", "older backup");
        if (disk)
            QVERIFY(disk->fill());
        else
            SafeFileWriter::failNextForTests(SafeFileWriter::Step(step), ENOSPC);
        FileDialogs::queueAnswer(folder);
        UserMessages::queueAnswer("&Replace");
        QVERIFY(!ShellCommands::backupDomainLibrary(nullptr, false, {}));
        SafeFileWriter::failNextForTests(SafeFileWriter::Step::Write, 0);
        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("Backup Failed"));
        QVERIFY2(UserMessages::lastShown().explanation.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
                 qPrintable(UserMessages::lastShown().explanation));
        QCOMPARE(readAll(older), QByteArray("older backup"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase),
                 disk ? QStringList({"com.fernwick.qvry.db", "filler"}) : QStringList{"com.fernwick.qvry.db"});
    }

    void testMissingManual()
    {
        TempHome home;
        OpenUrl::clearOpened();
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
        QVERIFY_THROWS_EXCEPTION(std::exception, ShellCommands::scanDomains(nullptr, nullptr));
    }

    void testScanShowsTheSameScannerUntilHidden()
    {
        TempHome home;
        QWidget main;
        main.show();
        winTest scanner(&main);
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
