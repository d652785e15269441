#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/Paths.h"
#include "store/LegacyConverter.h"
#include "store/LibraryFile.h"

#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>

// The real program, told to stop by a signal as a logout or `kill` does, saves what it had not
// saved yet before it ends.
class TestSessionEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testSignalSavesBeforeTheEnd_data();
    void testSignalSavesBeforeTheEnd();
};

void TestSessionEnd::testSignalSavesBeforeTheEnd_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("TERM") << int(SIGTERM);
    QTest::newRow("HUP") << int(SIGHUP);
}

void TestSessionEnd::testSignalSavesBeforeTheEnd()
{
    QFETCH(int, signalNumber);
    TempHome home;
    // A library of the older layout: reading it gives the domains IDs and the current layout,
    // which only exist in memory until the next save. No update check, no lock.
    const QByteArray settings = "settings\nFalse\nNone\n5\n\n\nFalse\n\nFalse\n0\n0\n0\n0\n";
    const QByteArray domains = "domains\none.example\n\n\n\n\n\n\nnote\ntwo.example\n";
    const BlowfishCipher cipher(AppConfig::DefaultLibraryKey);
    home.writeFile(QDir(home.path()).relativeFilePath(Paths::libraryFile()),
                   LegacyConverter::convert(settings, domains, cipher));

    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString runtime = home.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(QStringLiteral(QT_TESTCASE_BUILDDIR "/../quillory"), {});
    QVERIFY(app.waitForStarted());
    // The program listens for later starts once its signal handling is in place.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("quillory.socket"))), 20000);
    QTest::qWait(300); // the window opens after that

    QCOMPARE(::kill(pid_t(app.processId()), signalNumber), 0);
    QVERIFY(app.waitForFinished(20000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);

    QFile file(Paths::libraryFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto saved = LibraryFile::read(file.readAll(), cipher);
    QVERIFY(saved.has_value());
    QVERIFY(saved->hasFullLayout()); // written by this program, not the older file
    QCOMPARE(saved->domains.size(), 3);
    QCOMPARE(saved->domains[1].name, QStringLiteral("one.example"));
    QCOMPARE(saved->domains[1].notes, QStringLiteral("note"));
    QVERIFY(!saved->domains[1].id.isEmpty());
    QCOMPARE(saved->domains[2].name, QStringLiteral("two.example"));
}

QTEST_GUILESS_MAIN(TestSessionEnd)
#include "TestSessionEnd.moc"
