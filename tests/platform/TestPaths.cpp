/*
 * Pins where Paths puts each file under a fresh temporary home from TempHome. The preferences,
 * library, window and config files go under the config folder, calendars under the data folder,
 * and the Dropbox library under ~/Dropbox. The config and data folders fall back to
 * ~/.config/Quillory and ~/.local/share/Quillory. A marker file in the preferences folder moves
 * only the library into Dropbox.
 */
#include "platform/Paths.h"

#include "support/TempHome.h"

#include <QDir>
#include <QTest>

class TestPaths : public QObject
{
    Q_OBJECT

private slots:
    void testFoldersFollowHomeAndXdg();
    void testFallbacksWithoutXdg();
    void testDropboxMarkerDecidesTheLibraryFolder();
};

void TestPaths::testFoldersFollowHomeAndXdg()
{
    TempHome home;
    QCOMPARE(Paths::prefsDir(), home.configDir());
    QCOMPARE(Paths::libraryFile(), home.configDir() + QStringLiteral("/com.fernwick.qvry.db"));
    QCOMPARE(Paths::windowFile(), home.configDir() + QStringLiteral("/com.fernwick.qvry.local"));
    QCOMPARE(Paths::configFile(), home.configDir() + QStringLiteral("/quillory.conf"));
    QCOMPARE(Paths::legacyDomainsFile(), home.configDir() + QStringLiteral("/Quillory Data/.vxdma"));
    QCOMPARE(Paths::legacySettingsFile(), home.configDir() + QStringLiteral("/Quillory Data/.data"));
    QCOMPARE(Paths::libraryBackupFile(), home.configDir() + QStringLiteral("/com.fernwick.qvry.db.bak"));
    QCOMPARE(Paths::calendarsDir(), home.path() + QStringLiteral("/.local/share/Quillory/calendars"));
    QCOMPARE(Paths::dropboxLibraryDir(), home.path() + QStringLiteral("/Dropbox/Quillory Library"));
}

void TestPaths::testFallbacksWithoutXdg()
{
    TempHome home;
    qunsetenv("XDG_CONFIG_HOME");
    // A relative XDG_DATA_HOME is not honoured; the result is the same as if it were unset.
    qputenv("XDG_DATA_HOME", "relative/ignored");
    QCOMPARE(Paths::prefsDir(), home.path() + QStringLiteral("/.config/Quillory"));
    QCOMPARE(Paths::dataDir(), home.path() + QStringLiteral("/.local/share/Quillory"));
}

void TestPaths::testDropboxMarkerDecidesTheLibraryFolder()
{
    TempHome home;
    QVERIFY(!Paths::dropboxMarkerExists());
    QCOMPARE(Paths::libraryDir(), Paths::prefsDir());
    // The marker is written where prefsDir lies for this home, and its presence switches
    // libraryDir, and with it libraryFile, to the Dropbox folder.
    home.writeFile(QStringLiteral(".config/Quillory/com.fernwick.qvry.netreg"), "True\n");
    QVERIFY(Paths::dropboxMarkerExists());
    QCOMPARE(Paths::libraryDir(), Paths::dropboxLibraryDir());
    QCOMPARE(Paths::libraryFile(), home.path() + QStringLiteral("/Dropbox/Quillory Library/com.fernwick.qvry.db"));
    // The window file stays on this machine.
    QCOMPARE(Paths::windowFile(), home.configDir() + QStringLiteral("/com.fernwick.qvry.local"));
}

QTEST_GUILESS_MAIN(TestPaths)
#include "TestPaths.moc"
