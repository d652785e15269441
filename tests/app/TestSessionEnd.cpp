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
    void testSignalEndsTheStartUpQuestion();

private:
    // The real program in the temporary HOME, without a display; returns once it listens for
    // later starts, which it does after its signal handling is in place.
    static bool start(QProcess& app, const TempHome& home);
};

bool TestSessionEnd::start(QProcess& app, const TempHome& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString runtime = home.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(QStringLiteral(QT_TESTCASE_BUILDDIR "/../quillory"), {});
    if (!app.waitForStarted())
        return false;
    const QString socket = QDir(runtime).filePath(QStringLiteral("quillory.socket"));
    if (!QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, 20000))
        return false;
    // The window opens after that. Nothing outside the program marks the moment, so the test
    // gives it a while.
    QTest::qWait(500);
    return true;
}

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
    QVERIFY(start(app, home));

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

void TestSessionEnd::testSignalEndsTheStartUpQuestion()
{
    // An unreadable library: the open waits in its question when the signal comes. The program
    // still ends, and the file it could not read stays as it was.
    TempHome home;
    const QByteArray damaged("\x05hello this is not a library at all");
    home.writeFile(QDir(home.path()).relativeFilePath(Paths::libraryFile()), damaged);
    QProcess app;
    QVERIFY(start(app, home));
    QCOMPARE(::kill(pid_t(app.processId()), SIGTERM), 0);
    QVERIFY(app.waitForFinished(20000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    QFile file(Paths::libraryFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), damaged);
}

QTEST_GUILESS_MAIN(TestSessionEnd)
#include "TestSessionEnd.moc"
