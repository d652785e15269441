#include "support/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// What `cmake --install` puts in place for the desktop: the program, its menu entry, its icon
// and the library file's type, which the system then recognises (icon and name) by the library
// file's name.
class TestInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testInstallGivesMenuEntryAndLibraryType()
    {
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        const QString buildDir = QDir::cleanPath(QStringLiteral(QT_TESTCASE_BUILDDIR "/.."));
        QProcess install;
        endWithTheTest(install);
        install.start(QStringLiteral("cmake"),
                      {QStringLiteral("--install"), buildDir, QStringLiteral("--prefix"), prefix.path()});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());

        const QDir root(prefix.path());
        QVERIFY(QFileInfo(root.filePath(QStringLiteral("bin/quillory"))).isExecutable());
        QVERIFY(QFileInfo::exists(root.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/quillory.svg"))));

        QSettings entry(root.filePath(QStringLiteral("share/applications/quillory.desktop")), QSettings::IniFormat);
        entry.beginGroup(QStringLiteral("Desktop Entry"));
        QCOMPARE(entry.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
        QCOMPARE(entry.value(QStringLiteral("Exec")).toString(), QStringLiteral("quillory"));
        QCOMPARE(entry.value(QStringLiteral("Icon")).toString(), QStringLiteral("quillory"));
        // The program opens only the user's own library, never a file it is handed: so it claims
        // no type, and file managers don't offer it for a library file.
        QVERIFY(!entry.contains(QStringLiteral("MimeType")));
        QVERIFY(!entry.value(QStringLiteral("Exec")).toString().contains(QLatin1Char('%')));

        // The type as the system's MIME database reads it, from the installed package file alone.
        QProcess update;
        endWithTheTest(update);
        update.start(QStringLiteral("update-mime-database"), {root.filePath(QStringLiteral("share/mime"))});
        QVERIFY(update.waitForFinished(60000));
        QCOMPARE(update.exitCode(), 0);
        qputenv("XDG_DATA_DIRS", QFile::encodeName(root.filePath(QStringLiteral("share"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("nothing"))));
        const QMimeDatabase db;
        const QMimeType type = db.mimeTypeForFile(QStringLiteral("/anywhere/com.fernwick.qvry.db"),
                                                  QMimeDatabase::MatchExtension);
        QCOMPARE(type.name(), QStringLiteral("application/x-quillory-library"));
        QCOMPARE(type.comment(), QStringLiteral("Quillory domain library"));
        QVERIFY(db.mimeTypeForFile(QStringLiteral("/anywhere/other.db"), QMimeDatabase::MatchExtension).name()
                != type.name());
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "TestInstall.moc"
