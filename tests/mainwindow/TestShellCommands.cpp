#include "mainwindow/ShellCommands.h"
#include "platform/FileDialogs.h"
#include "platform/OpenUrl.h"
#include "platform/Paths.h"
#include "platform/UserMessages.h"
#include "scanner/winTest.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>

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
        const auto save = [&] {
            ++saves;
            home.writeFile(".config/Quillory/com.fernwick.qvry.db", "after");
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
