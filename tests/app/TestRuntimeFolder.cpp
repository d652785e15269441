#include "support/ChildProcess.h"
#include "support/EndlessDevice.h"
#include "support/FileShape.h"
#include "support/NamedPipe.h"
#include "support/SmallDisk.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

// The real program's start when its runtime folder, where the lock against a second copy lives,
// cannot hold the lock: it says which folder and why, and ends with a failure status; only a
// copy that runs already and takes the request makes a start hand over quietly.
class TestRuntimeFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testAFolderThatCannotHoldTheLock_data();
    void testAFolderThatCannotHoldTheLock();
    void testARunningCopyTakesOver();
    void testACopyThatDoesNotAnswer_data();
    void testACopyThatDoesNotAnswer();
    void testWhatIsInTheLocksPlace_data();
    void testWhatIsInTheLocksPlace();

private:
    struct Start
    {
        bool boxWaited = false; // the start said it could not start, and waited for the user
        bool listening = false; // it went on, and listened for later starts
        QByteArray told;        // what it wrote to the terminal
    };
    // A folder only the user may enter, as a runtime folder is; empty when it could not be made.
    static QString privateFolder(const TempHome& home, const QString& name);
    static void prepare(QProcess& app, const QString& runtime);
    // The real program's start, until it says it could not start, listens for later starts or
    // ends; then it is ended as the user would: the box it shows (and a running program) by a
    // signal, which ends every open question.
    static Start start(QProcess& app, const QString& runtime);
};

QString TestRuntimeFolder::privateFolder(const TempHome& home, const QString& name)
{
    const QString folder = home.filePath(name);
    if (!QDir().mkpath(folder) ||
        !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return {};
    return folder;
}

void TestRuntimeFolder::prepare(QProcess& app, const QString& runtime)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(env);
    app.setProgram(QStringLiteral(QT_TESTCASE_BUILDDIR "/../quillory"));
    endWithTheTest(app);
}

TestRuntimeFolder::Start TestRuntimeFolder::start(QProcess& app, const QString& runtime)
{
    // A start that reads a device without end grows until this limit ends it, not the machine.
    app.setChildProcessModifier([] {
        const rlimit limit{rlim_t(4) << 30, rlim_t(4) << 30};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    prepare(app, runtime);
    app.start();
    Start start;
    if (!app.waitForStarted())
        return start;
    const QString socket = QDir(runtime).filePath("quillory.socket");
    (void)QTest::qWaitFor(
        [&] {
            start.told += app.readAllStandardError();
            return start.told.contains("Quillory could not start") || QFileInfo::exists(socket)
                   || app.state() == QProcess::NotRunning;
        },
        20000);
    start.listening = QFileInfo::exists(socket);
    // A start that said so and still runs a moment later waits on its box.
    start.boxWaited = start.told.contains("Quillory could not start") && !app.waitForFinished(1000);
    if (app.state() == QProcess::Running)
        ::kill(pid_t(app.processId()), SIGTERM);
    if (app.state() != QProcess::NotRunning)
        app.waitForFinished(20000);
    start.told += app.readAllStandardError();
    return start;
}

void TestRuntimeFolder::testAFolderThatCannotHoldTheLock_data()
{
    // Mounted read-only, as root may write into any folder whatever its mode. (A runtime folder
    // that is no folder at all Qt passes over for the temporary folder.)
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("cause");
    QTest::newRow("full") << false << "No space left on device";
    QTest::newRow("read-only") << true << "Read-only file system";
}

void TestRuntimeFolder::testAFolderThatCannotHoldTheLock()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, cause);
    TempHome home;
    const QString folder = home.filePath("run");
    QVERIFY(QDir().mkpath(folder));
    SmallDisk disk(folder, 16 * 1024, readOnly);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.error()));
    QVERIFY(readOnly || disk.fill());

    QProcess app;
    const Start start = TestRuntimeFolder::start(app, folder);
    QCOMPARE(app.state(), QProcess::NotRunning);
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QVERIFY(app.exitCode() != 0);
    // Written to the terminal and shown in a box, which waits for the user.
    QVERIFY(start.boxWaited);
    QVERIFY2(start.told.contains(QFile::encodeName(folder)) && start.told.contains(cause.toUtf8()),
             start.told.constData());
    // Nothing was opened, so nothing was written.
    QVERIFY(!QFileInfo::exists(home.filePath(".config/Quillory/com.fernwick.qvry.db")));
}

void TestRuntimeFolder::testARunningCopyTakesOver()
{
    TempHome home;
    const QString runtime = privateFolder(home, "run");
    QVERIFY(!runtime.isEmpty());
    QProcess first;
    prepare(first, runtime);
    first.start();
    QVERIFY(first.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(QDir(runtime).filePath("quillory.socket")); }, 20000));

    QProcess second;
    prepare(second, runtime);
    second.start();
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(!second.readAllStandardError().contains("could not start"), "the second start complained");
    QCOMPARE(first.state(), QProcess::Running);

    ::kill(pid_t(first.processId()), SIGTERM);
    QVERIFY(first.waitForFinished(20000));
}

void TestRuntimeFolder::testACopyThatDoesNotAnswer_data()
{
    QTest::addColumn<QString>("copy");
    QTest::addColumn<QString>("said");
    QTest::newRow("stopped") << "stopped"
                             << "did not answer the request to show its window";
    QTest::newRow("a folder where the socket goes") << "no socket"
                                                    << "cannot be reached through";
}

void TestRuntimeFolder::testACopyThatDoesNotAnswer()
{
    // A copy holds the lock but cannot be asked for its window: the start says so and fails,
    // rather than ending as if the window had been shown.
    QFETCH(QString, copy);
    QFETCH(QString, said);
    TempHome home;
    const QString runtime = privateFolder(home, "run");
    QVERIFY(!runtime.isEmpty());
    const QString socket = QDir(runtime).filePath("quillory.socket");
    if (copy == "no socket")
        QVERIFY(QDir().mkdir(socket));
    QProcess first;
    prepare(first, runtime);
    first.start();
    QVERIFY(first.waitForStarted());
    const pid_t firstPid = pid_t(first.processId());
    const auto endFirst = qScopeGuard([&] {
        if (first.state() == QProcess::NotRunning)
            return;
        ::kill(firstPid, SIGCONT);
        ::kill(firstPid, SIGTERM);
        first.waitForFinished(20000);
    });
    // The lock is held once it names its copy, and the copy listens once the socket is there.
    QFile lock(QDir(runtime).filePath("quillory.lock"));
    QVERIFY(QTest::qWaitFor([&] { return lock.size() > 0; }, 20000));
    if (copy == "stopped") {
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(socket).exists(); }, 20000));
        QCOMPARE(::kill(firstPid, SIGSTOP), 0);
    }

    QProcess second;
    prepare(second, runtime);
    second.start();
    QVERIFY(second.waitForStarted());
    QByteArray told;
    QVERIFY(QTest::qWaitFor(
        [&] {
            told += second.readAllStandardError();
            return told.contains("Quillory could not start") || second.state() == QProcess::NotRunning;
        },
        20000));
    // Written to the terminal and shown in a box, which waits for the user.
    second.waitForFinished(1000);
    QVERIFY2(second.state() == QProcess::Running, told.constData());
    ::kill(pid_t(second.processId()), SIGTERM);
    QVERIFY(second.waitForFinished(20000));
    told += second.readAllStandardError();
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QVERIFY(second.exitCode() != 0);
    QVERIFY2(told.contains(said.toUtf8()) && told.contains(QByteArray::number(firstPid)), told.constData());
    if (copy == "no socket")
        QVERIFY2(told.contains(QFile::encodeName(socket)), told.constData());
}

void TestRuntimeFolder::testWhatIsInTheLocksPlace_data()
{
    // What is found where the lock file goes: a lock no running copy holds is taken over (the
    // start goes on); what can be no lock file is left as it is, and the start ends saying so.
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("said"); // empty: the start goes on
    QTest::newRow("named pipe") << "pipe" << "it is not a regular file";
    QTest::newRow("link to a device") << "device" << "it is not a regular file";
    QTest::newRow("folder") << "folder" << "it is not a regular file";
    QTest::newRow("link loop") << "loop" << "Too many levels of symbolic links";
    QTest::newRow("empty file, left by a crash before its first word") << "empty" << "";
    QTest::newRow("lock of a copy that ended") << "ended" << "";
}

void TestRuntimeFolder::testWhatIsInTheLocksPlace()
{
    QFETCH(QString, shape);
    QFETCH(QString, said);
    TempHome home;
    const QString runtime = privateFolder(home, "run");
    QVERIFY(!runtime.isEmpty());
    const QString lock = QDir(runtime).filePath("quillory.lock");
    // A start that waits on the pipe is let go after a while, so that a fault fails the test.
    std::unique_ptr<NamedPipe> pipe;
    std::unique_ptr<EndlessDevice> device;
    if (shape == "pipe") {
        pipe = std::make_unique<NamedPipe>(lock, 3000);
        QVERIFY(pipe->made());
    } else if (shape == "device") {
        device = std::make_unique<EndlessDevice>(home.filePath("zero"));
        if (!device->made())
            QSKIP(qPrintable(device->error()));
        QVERIFY(QFile::link(device->path(), lock));
    } else if (shape == "folder") {
        QVERIFY(QDir().mkdir(lock));
    } else if (shape == "loop") {
        QVERIFY(QFile::link(QStringLiteral("quillory.lock"), lock));
    } else {
        // A pid no process has (above the kernel's limit), as a copy that ended leaves it.
        home.writeFile("run/quillory.lock", shape == "empty" ? QByteArray() : QByteArray("4194400\nquillory\n\n"));
    }
    const QString before = describeFile(lock);

    QProcess app;
    const Start start = TestRuntimeFolder::start(app, runtime);
    QCOMPARE(app.state(), QProcess::NotRunning);
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    if (pipe)
        QVERIFY2(!pipe->stuck(), "the start waited for a writer to the named pipe");

    if (said.isEmpty()) {
        // Taken over: this start went on, held the lock and listened for later starts.
        QVERIFY2(start.listening && !start.told.contains("could not start"), start.told.constData());
        QCOMPARE(app.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(lock)); // removed as the program ended
        return;
    }
    QVERIFY2(!start.listening, "the start went on");
    QVERIFY(app.exitCode() != 0);
    QVERIFY(start.boxWaited);
    QVERIFY2(start.told.contains("Quillory could not start") && start.told.contains(QFile::encodeName(lock))
                 && start.told.contains(said.toUtf8()),
             start.told.constData());
    QCOMPARE(describeFile(lock), before);
}

QTEST_GUILESS_MAIN(TestRuntimeFolder)
#include "TestRuntimeFolder.moc"
