#include "platform/FileStamp.h"
#include "platform/Paths.h"
#include "support/ReadQuestions.h"
#include "support/SessionManagerPeer.h"
#include "support/TempHome.h"
#include "support/XServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <unistd.h>

Q_DECLARE_METATYPE(SessionManagerPeer::Interact)

// The real program on a real X display, in a session run by a session manager over libSM as xsm
// runs one. A save request only saves; the program ends at the session's die, saving, and a
// manager that goes away takes only session management with it.
class TestSessionManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void testSaveRequestLeavesTheProgramRunning_data();
    void testSaveRequestLeavesTheProgramRunning();
    void testManagerGoneLeavesTheProgramRunning();

private:
    // The program in home on the X display, a client of the peer; true once it has registered.
    bool start(QProcess& app, const TempHome& home);
    // The library file as it is now: another one once the program has saved.
    static FileStamp libraryStamp() { return FileStamp::of(Paths::libraryFile()); }

    std::unique_ptr<XServer> m_x;
    std::unique_ptr<SessionManagerPeer> m_peer;
};

void TestSessionManager::initTestCase()
{
    m_x = std::make_unique<XServer>();
    if (m_x->display().isEmpty())
        QSKIP("Needs Xvfb: session management is the X platform's");
    m_peer = std::make_unique<SessionManagerPeer>();
    QVERIFY(!m_peer->address().isEmpty());
}

bool TestSessionManager::start(QProcess& app, const TempHome& home)
{
    // No update check, no lookup: nothing leaves the computer.
    home.writeFile(QDir(home.path()).relativeFilePath(Paths::libraryFile()),
                   libraryWith(QStringLiteral("mine.example"), false));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString runtime = home.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_x->display()));
    env.remove(QStringLiteral("XAUTHORITY"));
    env.insert(QStringLiteral("SESSION_MANAGER"), QString::fromLatin1(m_peer->address()));
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(QStringLiteral(QT_TESTCASE_BUILDDIR "/../quillory"), {});
    return app.waitForStarted() && m_peer->waitForClient();
}

void TestSessionManager::testSaveRequestLeavesTheProgramRunning_data()
{
    QTest::addColumn<bool>("shutdown");
    QTest::addColumn<SessionManagerPeer::Interact>("interact");
    QTest::addColumn<bool>("cancelled"); // the logout is called off by another program
    QTest::newRow("checkpoint (save global 0 none)") << false << SessionManagerPeer::Interact::None << false;
    QTest::newRow("checkpoint that may ask (save global 0 any)") << false << SessionManagerPeer::Interact::Any << false;
    QTest::newRow("checkpoint, errors only (save global 0 errors)")
        << false << SessionManagerPeer::Interact::Errors << false;
    QTest::newRow("logout that may not ask, called off") << true << SessionManagerPeer::Interact::None << true;
}

void TestSessionManager::testSaveRequestLeavesTheProgramRunning()
{
    // The save request saves and the program runs on as it was: it answers the next request too.
    // The session's die then ends it, and what it holds is saved once more at that end.
    QFETCH(bool, shutdown);
    QFETCH(SessionManagerPeer::Interact, interact);
    QFETCH(bool, cancelled);
    TempHome home;
    QProcess app;
    QVERIFY(start(app, home));
    const FileStamp started = libraryStamp();

    QCOMPARE(m_peer->save(shutdown, interact), std::optional<bool>(true));
    QVERIFY(!m_peer->interactionRequested()); // a checkpoint asks no one
    QVERIFY(libraryStamp() != started);
    if (cancelled)
        m_peer->shutdownCancelled();
    QCOMPARE(m_peer->save(false, interact), std::optional<bool>(true));
    QCOMPARE(app.state(), QProcess::Running);

    const FileStamp checkpointed = libraryStamp();
    m_peer->die();
    QVERIFY(app.waitForFinished(20000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    QVERIFY(libraryStamp() != checkpointed);
}

void TestSessionManager::testManagerGoneLeavesTheProgramRunning()
{
    // The session manager crashes: the program runs on, quietly (no loop woken without pause by
    // the dead connection), and ends as ever, saving, when asked to.
    TempHome home;
    QProcess app;
    QVERIFY(start(app, home));
    const auto cpuTicks = [&app] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(app.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return -1LL;
        // utime and stime, the 14th and 15th fields, counted after the command name's ")".
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1LL;
    };
    const FileStamp started = libraryStamp();
    const long long before = cpuTicks();

    m_peer->vanish();
    // Nothing in the program marks the moment it noticed: it is given a second to end, or not.
    QVERIFY(!app.waitForFinished(1000));
    const long long spent = cpuTicks() - before;
    QVERIFY2(spent >= 0 && spent < sysconf(_SC_CLK_TCK) / 2, qPrintable(QString::number(spent)));

    QCOMPARE(::kill(pid_t(app.processId()), SIGTERM), 0);
    QVERIFY(app.waitForFinished(20000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    QVERIFY(libraryStamp() != started);
    // The next test's program finds a manager again.
    m_peer = std::make_unique<SessionManagerPeer>();
}

QTEST_GUILESS_MAIN(TestSessionManager)
#include "TestSessionManager.moc"
