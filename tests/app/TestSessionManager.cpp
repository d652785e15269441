#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/FileStamp.h"
#include "platform/Paths.h"
#include "store/LibraryFile.h"
#include "support/ChildProcess.h"
#include "support/FakeCommands.h"
#include "support/FakePing.h"
#include "support/ReadQuestions.h"
#include "support/SessionManagerPeer.h"
#include "support/TempHome.h"
#include "support/XServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <csignal>
#include <unistd.h>

Q_DECLARE_METATYPE(SessionManagerPeer::Interact)
Q_DECLARE_METATYPE(SessionManagerPeer::SaveType)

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
    void testManagerGoneDuringASaveLeavesTheProgramRunning();
    void testManagerGoneLeavesNothingToProgramsStartedLater();
    void testDieEndsWithoutAsking_data();
    void testDieEndsWithoutAsking();
    void testFailedSaveIsReported_data();
    void testFailedSaveIsReported();
    void testSaveRequestReadsWithoutWaiting();

private:
    // The program in home on the X display, a client of the peer; true once it has registered.
    // The library it reads holds one domain (library, when given, instead).
    bool start(QProcess& app, const TempHome& home, const QByteArray& library = {});
    // Ends the program as `kill` does; true when it then ends by itself, normally, exit code 0.
    static bool endsOnSigterm(QProcess& app);
    // The processor time the program has used so far, in clock ticks; -1 once it has ended.
    static long long cpuTicks(const QProcess& app);
    // True once the program has done what its start set off and rests.
    static bool restsAfterItsStart(const QProcess& app);
    // The library file as it is now: another one once the program has saved.
    static FileStamp libraryStamp() { return FileStamp::of(Paths::libraryFile()); }

    std::unique_ptr<XServer> m_x;
    std::unique_ptr<SessionManagerPeer> m_peer;
};

void TestSessionManager::initTestCase()
{
    m_x = std::make_unique<XServer>();
    QVERIFY2(!m_x->failed(), "Xvfb did not start");
    if (m_x->display().isEmpty())
        QSKIP("Needs Xvfb: session management is the X platform's");
    m_peer = std::make_unique<SessionManagerPeer>();
    QVERIFY(!m_peer->address().isEmpty());
}

bool TestSessionManager::start(QProcess& app, const TempHome& home, const QByteArray& library)
{
    // No update check, no lookup: nothing leaves the computer.
    home.writeFile(QDir(home.path()).relativeFilePath(Paths::libraryFile()),
                   library.isEmpty() ? libraryWith(QStringLiteral("mine.example"), false) : library);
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
    if (app.processChannelMode() == QProcess::SeparateChannels) // not chosen by the test
        app.setProcessChannelMode(QProcess::ForwardedChannels);
    endWithTheTest(app);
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
    // The next test's program finds a manager again, whatever the outcome here.
    const auto renewed = qScopeGuard([this] { m_peer = std::make_unique<SessionManagerPeer>(); });
    TempHome home;
    QProcess app;
    QVERIFY(start(app, home));
    const FileStamp started = libraryStamp();
    // What the program spends on its own start (fonts, the window's first paint) is not counted:
    // the manager goes once the program has rested for a while.
    QVERIFY(restsAfterItsStart(app));
    const long long before = cpuTicks(app);

    m_peer->vanish();
    // Nothing in the program marks the moment it noticed: it is given a second to end, or not.
    QVERIFY(!app.waitForFinished(1000));
    const long long spent = cpuTicks(app) - before;
    QVERIFY2(spent >= 0 && spent < sysconf(_SC_CLK_TCK) / 2, qPrintable(QString::number(spent)));

    QCOMPARE(::kill(pid_t(app.processId()), SIGTERM), 0);
    QVERIFY(app.waitForFinished(20000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    QVERIFY(libraryStamp() != started);
}

long long TestSessionManager::cpuTicks(const QProcess& app)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(app.processId()));
    if (!stat.open(QIODevice::ReadOnly))
        return -1LL;
    // utime and stime, the 14th and 15th fields, counted after the command name's ")".
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1LL;
}

bool TestSessionManager::restsAfterItsStart(const QProcess& app)
{
    // A quarter of a second in which it spends almost nothing, within half a minute on a busy
    // machine.
    QElapsedTimer waited;
    waited.start();
    long long last = cpuTicks(app);
    while (last >= 0 && waited.elapsed() < 30000) {
        QTest::qWait(250);
        const long long now = cpuTicks(app);
        if (now >= 0 && now - last <= 1)
            return true;
        last = now;
    }
    return false;
}

bool TestSessionManager::endsOnSigterm(QProcess& app)
{
    return ::kill(pid_t(app.processId()), SIGTERM) == 0 && app.waitForFinished(20000)
           && app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0;
}

void TestSessionManager::testManagerGoneDuringASaveLeavesTheProgramRunning()
{
    // The manager asks for a checkpoint and is gone before the program answers (xsm killed
    // meanwhile): the answer finds the connection closed. The program saves all the same and
    // runs on without a manager.
    // The next test's program finds a manager again, whatever the outcome here.
    const auto renewed = qScopeGuard([this] { m_peer = std::make_unique<SessionManagerPeer>(); });
    TempHome home;
    QProcess app;
    QVERIFY(start(app, home));
    const FileStamp started = libraryStamp();

    m_peer->requestSave();
    m_peer->vanish();
    QVERIFY(QTest::qWaitFor([&] { return libraryStamp() != started || app.state() != QProcess::Running; }, 20000));
    QCOMPARE(app.state(), QProcess::Running);
    QVERIFY(libraryStamp() != started);
    QVERIFY(endsOnSigterm(app));
}

void TestSessionManager::testManagerGoneLeavesNothingToProgramsStartedLater()
{
    // The session manager goes away while the automatic WHOIS update runs; the next whois, started
    // after that, is given nothing that stood in the manager's place.
    const auto renewed = qScopeGuard([this] { m_peer = std::make_unique<SessionManagerPeer>(); });
    TempHome home;
    FakeCommands commands;
    commands.setPing(QStringLiteral("up"));
    commands.setWhoisMode(QStringLiteral("held"));
    LibraryData data;
    for (const char* name : {"first.example", "second.example"}) {
        qvryDomain domain;
        domain.name = QString::fromLatin1(name);
        domain.id = QString::number(data.domains.size() + 1);
        domain.active = true;
        domain.autoUpdate = true;
        data.domains.append(domain);
    }
    QProcess app;
    app.setProcessChannelMode(QProcess::MergedChannels);
    QVERIFY(start(app, home, LibraryFile::write(data, BlowfishCipher(AppConfig::DefaultLibraryKey))));
    QTRY_COMPARE_WITH_TIMEOUT(commands.whoisDescriptors().size(), 1, 20000);

    m_peer->vanish();
    QByteArray log;
    QTRY_VERIFY_WITH_TIMEOUT((log += app.readAll()).contains("The session manager has gone"), 20000);
    // The next whois starts only now: the first one is still held.
    QCOMPARE(commands.whoisDescriptors().size(), 1);
    commands.releaseHeldWhois();
    QTRY_COMPARE_WITH_TIMEOUT(commands.whoisDescriptors().size(), 2, 20000);
    const QString later = commands.whoisDescriptors().last();
    QVERIFY2(!later.contains(QStringLiteral("eventfd")), qPrintable(later));
    QVERIFY(endsOnSigterm(app));
}

void TestSessionManager::testDieEndsWithoutAsking_data()
{
    QTest::addColumn<bool>("saveFirst");
    QTest::addColumn<SessionManagerPeer::SaveType>("saveType");
    // xsm's "Shutdown Immediately": the die alone.
    QTest::newRow("no save request first") << false << SessionManagerPeer::SaveType::Global;
    QTest::newRow("a local save first") << true << SessionManagerPeer::SaveType::Local;
    QTest::newRow("a checkpoint first") << true << SessionManagerPeer::SaveType::Global;
}

void TestSessionManager::testDieEndsWithoutAsking()
{
    // The interval scanner is on, so a quit would ask "Auto Scanner is On". The session's die
    // waits for nobody, whatever came before it: the program ends at once, saving.
    QFETCH(bool, saveFirst);
    QFETCH(SessionManagerPeer::SaveType, saveType);
    TempHome home;
    FakePing ping("*) online ;;");
    LibraryData data;
    data.autoScan = true;
    data.autoScanMinutes = 60;
    qvryDomain domain;
    domain.name = QStringLiteral("one.example");
    domain.active = true;
    domain.id = QStringLiteral("1");
    data.domains.append(domain);
    QProcess app;
    QVERIFY(start(app, home, LibraryFile::write(data, BlowfishCipher(AppConfig::DefaultLibraryKey))));
    if (saveFirst)
        QCOMPARE(m_peer->save(false, SessionManagerPeer::Interact::Any, saveType), std::optional<bool>(true));
    const FileStamp before = libraryStamp();

    m_peer->die();
    QVERIFY(app.waitForFinished(20000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    QVERIFY(libraryStamp() != before);
}

void TestSessionManager::testFailedSaveIsReported_data()
{
    QTest::addColumn<bool>("shutdown");
    QTest::newRow("checkpoint") << false;
    QTest::newRow("logout that may not ask") << true;
}

void TestSessionManager::testFailedSaveIsReported()
{
    // The library moves to a Dropbox folder that is not there (not synced yet): the save fails,
    // and the session manager hears so. SIGTERM then ends the program and the save fails again: the
    // log says so, not that anything stays open in a program that has ended. Nothing was changed
    // here, and the library file on this computer still holds the library: no side file is
    // written for it (the failed saves changed nothing of the user's).
    QFETCH(bool, shutdown);
    TempHome home;
    QProcess app;
    app.setProcessChannelMode(QProcess::MergedChannels);
    QVERIFY(start(app, home));
    home.writeFile(QDir(home.path()).relativeFilePath(Paths::dropboxMarkerFile()), QByteArray());

    QCOMPARE(m_peer->save(shutdown, SessionManagerPeer::Interact::None), std::optional<bool>(false));
    QVERIFY(!QFileInfo::exists(Paths::dropboxLibraryDir()));
    if (shutdown)
        m_peer->shutdownCancelled();
    QCOMPARE(app.state(), QProcess::Running);
    QVERIFY(endsOnSigterm(app));

    const QString log = QString::fromLocal8Bit(app.readAll());
    const QStringList sideFiles =
        QDir(Paths::prefsDir()).entryList({QStringLiteral("com.fernwick.qvry.db.unsaved-*")}, QDir::Files);
    QVERIFY2(sideFiles.isEmpty(), qPrintable(log));
    const QString atTheEnd = log.mid(log.indexOf(QStringLiteral("The library was not saved as Quillory ended")));
    QVERIFY2(atTheEnd.size() < log.size(), qPrintable(log));
    // Said once, with why after it.
    QVERIFY2(atTheEnd.startsWith(QStringLiteral("The library was not saved as Quillory ended: the folder “%1” is "
                                                "missing")
                                     .arg(QDir::toNativeSeparators(Paths::dropboxLibraryDir()))),
             qPrintable(log));
    QVERIFY2(!atTheEnd.contains(QStringLiteral("kept in the file")), qPrintable(log));
    QVERIFY2(!atTheEnd.contains(QStringLiteral("stay open")), qPrintable(log));
}

void TestSessionManager::testSaveRequestReadsWithoutWaiting()
{
    // A save that failed (the library's Dropbox folder not there); then another computer's save
    // arrives. The next save request reads it and saves, answering at once, and asks nobody. Nothing
    // was changed here: the failed save left nothing of the user's to keep in a side file.
    TempHome home;
    QProcess app;
    QVERIFY(start(app, home));
    const QString marker = QDir(home.path()).relativeFilePath(Paths::dropboxMarkerFile());
    home.writeFile(marker, QByteArray());
    QCOMPARE(m_peer->save(false, SessionManagerPeer::Interact::None), std::optional<bool>(false));
    QVERIFY(QFile::remove(Paths::dropboxMarkerFile()));
    home.writeFile(QDir(home.path()).relativeFilePath(Paths::libraryFile()),
                   libraryWith(QStringLiteral("from-the-other-computer.example"), false));

    QCOMPARE(m_peer->save(false, SessionManagerPeer::Interact::None), std::optional<bool>(true));
    QVERIFY(!m_peer->interactionRequested());
    QFile file(Paths::libraryFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::optional<LibraryData> saved =
        LibraryFile::read(file.readAll(), BlowfishCipher(AppConfig::DefaultLibraryKey));
    QVERIFY(saved);
    QStringList names;
    for (const qvryDomain& domain : saved->domains)
        names << domain.name;
    QVERIFY2(names.contains(QStringLiteral("from-the-other-computer.example")), qPrintable(names.join(',')));
    QCOMPARE(QDir(Paths::prefsDir()).entryList({QStringLiteral("com.fernwick.qvry.db.unsaved-*")}, QDir::Files).size(),
             0);
    QCOMPARE(app.state(), QProcess::Running);
    QVERIFY(endsOnSigterm(app));
}

QTEST_GUILESS_MAIN(TestSessionManager)
#include "TestSessionManager.moc"
