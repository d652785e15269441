#include "support/ChildProcess.h"
#include "support/FtpTestServer.h"
#include "support/XKeys.h"
#include "support/XServer.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// What the tests on a real X server stand on: the window manager has taken charge before a test
// maps a window, a window it lost is asked for again, and no program the harness started can
// hold a test for good.
namespace {

struct Process
{
    pid_t pid = 0;
    QByteArray name;
    char state = 0; // as /proc has it: 'T' stopped, 'Z' ended but not yet waited for
};

// The process pid as /proc shows it now; no pid when there is no such process.
Process processAt(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // pid (name) state ppid ...: the name may hold anything but the last ')'.
    const QByteArray stat = file.readAll();
    const qsizetype open = stat.indexOf('(');
    const qsizetype close = stat.lastIndexOf(')');
    if (open < 0 || close < open || close + 2 >= stat.size())
        return {};
    return {pid, stat.mid(open + 1, close - open - 1), stat.at(close + 2)};
}

pid_t parentOf(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.readAll();
    const QList<QByteArray> after = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return after.size() > 1 ? pid_t(after.at(1).toInt()) : 0;
}

// The processes whose parent is parent.
QList<Process> childrenOf(pid_t parent)
{
    QList<Process> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const pid_t pid = pid_t(entry.toInt());
        if (pid > 0 && parentOf(pid) == parent) {
            const Process process = processAt(pid);
            if (process.pid)
                children << process;
        }
    }
    return children;
}

// The process ID of this program's child running program, 0 when there is none.
pid_t childRunning(const QByteArray& program)
{
    for (const Process& child : childrenOf(getpid()))
        if (child.name == program)
            return child.pid;
    return 0;
}

// Alive: not gone, and not only waiting for its parent to take its exit status.
bool alive(const Process& process)
{
    const Process now = processAt(process.pid);
    return now.pid && now.state != 'Z' && now.name == process.name;
}

// The word that runs this program as the helper of testNothingStartedOutlivesTheTest.
const char* const PeersThenEnd = "-peers-then-end";

// Writes on the output a line "child PID NAME" for each child of this program not told yet.
void tellChildren(QList<pid_t>* told)
{
    for (const Process& child : childrenOf(getpid()))
        if (!told->contains(child.pid)) {
            told->append(child.pid);
            std::printf("child %d %s\n", int(child.pid), child.name.constData());
        }
    std::fflush(stdout);
}

// The helper: a test program with what the tests start beside them (a private X server, a window
// manager slowed down, so that it is stopped most of the time, a python FTP server, a program
// that writes to the same output), each told on the output as it is up; then, its X server
// stopped when stopped says so, it ends as how says: "exit" (no destructor runs), "abort",
// "crash", "return" (every destructor runs: the X server is stopped only once nothing of the
// helper's talks to it any more), or it waits for a signal or its watchdog.
int peersThenEnd(int argc, char** argv, const QByteArray& how, bool stopped)
{
    QList<pid_t> told;
    XServer x;
    if (x.display().isEmpty())
        return 2;
    XKeys::useServer(x);
    const pid_t server = childRunning("Xvfb");
    const auto ready = [&] {
        if (stopped)
            ::kill(server, SIGSTOP);
        std::printf("ready\n");
        std::fflush(stdout);
    };
    {
        QApplication app(argc, argv);
        tellChildren(&told);
        WindowManager manager(QStringLiteral("icewm"));
        manager.slowDown(true);
        tellChildren(&told);
        FtpTestServer ftp;
        QString why;
        ftp.start(&why);
        tellChildren(&told);
        QProcess beside;
        endWithTheTest(beside);
        beside.setProcessChannelMode(QProcess::ForwardedChannels);
        beside.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        beside.waitForStarted();
        tellChildren(&told);
        if (how != "return") {
            ready();
            if (how == "exit")
                std::exit(0);
            if (how == "abort")
                std::abort();
            if (how == "crash")
                std::raise(SIGSEGV);
            sleep(120); // a signal or the watchdog ends it
            return 3;
        }
    }
    ready();
    return 0;
}

// The window withdrawn, as a program that hides it says so (ICCCM's synthetic UnmapNotify).
void sayWithdrawn(QWidget* window)
{
    Display* dpy = XOpenDisplay(nullptr);
    QVERIFY(dpy);
    XEvent event{};
    event.xunmap.type = UnmapNotify;
    event.xunmap.event = DefaultRootWindow(dpy);
    event.xunmap.window = Window(window->winId());
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(dpy, False);
    XCloseDisplay(dpy);
}

} // namespace

class TestRealXHarness : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!XKeys::available())
            QSKIP("no X server (Xvfb)");
    }

    void testWindowTheManagerLostIsMappedAgain()
    {
        // Openbox has the window's map request, and behind it word that the window was withdrawn
        // (as a hide() just after a show() sends): it drops the window, which never shows. The
        // harness sees the window still unmapped once openbox has dealt with a later one of its
        // own, and maps it again.
        WindowManager manager(QStringLiteral("openbox"));
        if (!manager.running())
            QSKIP("openbox is not installed, or did not start");
        const pid_t openbox = childRunning("openbox");
        QVERIFY(openbox > 0);
        QWidget window;
        window.resize(300, 200);
        kill(openbox, SIGSTOP);
        window.show();
        XKeys::settle();
        sayWithdrawn(&window);
        kill(openbox, SIGCONT);
        QVERIFY(QTest::qWaitForWindowExposed(&window, 20000));
        QTRY_VERIFY(window.frameGeometry().size() != window.size());
    }

    void testNothingStartedOutlivesTheTest_data()
    {
        QTest::addColumn<QByteArray>("how");
        QTest::addColumn<int>("signal");   // sent by the test once the helper is ready; 0 for none
        QTest::addColumn<bool>("stopped"); // the helper's X server stopped as it ends
        for (const bool stopped : {false, true}) {
            const char* x = stopped ? ", X server stopped" : "";
            QTest::addRow("exit%s", x) << QByteArray("exit") << 0 << stopped;
            QTest::addRow("abort%s", x) << QByteArray("abort") << 0 << stopped;
            QTest::addRow("crash%s", x) << QByteArray("crash") << 0 << stopped;
            QTest::addRow("SIGTERM%s", x) << QByteArray("wait") << int(SIGTERM) << stopped;
            QTest::addRow("SIGKILL%s", x) << QByteArray("wait") << int(SIGKILL) << stopped;
            QTest::addRow("watchdog%s", x) << QByteArray("wait") << 0 << stopped;
        }
        QTest::newRow("return, X server stopped") << QByteArray("return") << 0 << true;
    }

    void testNothingStartedOutlivesTheTest()
    {
        // A test program that has started what the tests start beside them ends, mostly without
        // stopping them, its X server stopped (as a slowed window manager is) or not: what it
        // started ends with it, and the output it shares with them (CTest's, here a pipe this test
        // reads) comes to its end as promptly.
        QFETCH(QByteArray, how);
        QFETCH(int, signal);
        QFETCH(bool, stopped);
        int output[2];
        QVERIFY(pipe2(output, O_CLOEXEC) == 0);
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedChannels);
        helper.setChildProcessModifier([writeEnd = output[1]] {
            dup2(writeEnd, STDOUT_FILENO);
            dup2(writeEnd, STDERR_FILENO);
        });
        endWithTheTest(helper);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QUILLORY_TEST_TIMEOUT"));
        if (!signal && how == "wait")
            env.insert(QStringLiteral("QUILLORY_TEST_TIMEOUT"), QStringLiteral("20")); // it fires after 15 s
        helper.setProcessEnvironment(env);
        helper.start(QCoreApplication::applicationFilePath(),
                     {QString::fromLatin1(PeersThenEnd), QString::fromLatin1(how),
                      stopped ? QStringLiteral("stopped") : QStringLiteral("running")});
        ::close(output[1]);
        const bool started = helper.waitForStarted(20000);

        // Read as CTest reads it, to its end: 60 s for the peers to start on a busy machine and the
        // helper to end, and at most 10 s more once the helper has ended.
        QByteArray said;
        QList<Process> peers;
        bool signalled = false;
        bool ended = false;
        QElapsedTimer sinceEnd;
        const QDeadlineTimer deadline(60000);
        while (started) {
            pollfd readable{output[0], POLLIN, 0};
            const int n = poll(&readable, 1, 100);
            if (n < 0 && errno != EINTR)
                break;
            if (n > 0) {
                char buffer[4096];
                const ssize_t got = read(output[0], buffer, sizeof buffer);
                if (got <= 0) {
                    ended = true;
                    break;
                }
                said.append(buffer, got);
            }
            const QList<QByteArray> lines = said.split('\n');
            peers.clear();
            for (const QByteArray& line : lines) {
                const QList<QByteArray> words = line.split(' ');
                if (words.size() == 3 && words.at(0) == "child")
                    peers << Process{pid_t(words.at(1).toInt()), words.at(2), 0};
            }
            if (signal && !signalled && lines.contains("ready")) {
                ::kill(pid_t(helper.processId()), signal);
                signalled = true;
            }
            if (!sinceEnd.isValid() && helper.waitForFinished(0))
                sinceEnd.start();
            if (deadline.hasExpired() || (sinceEnd.isValid() && sinceEnd.elapsed() > 10000))
                break;
        }
        ::close(output[0]);
        helper.waitForFinished(10000);

        // What still runs (a stopped process runs too, holding what it has open) is ended here,
        // after it is named.
        QStringList left;
        QDeadlineTimer settled(5000);
        for (const Process& peer : std::as_const(peers)) {
            while (alive(peer) && !settled.hasExpired())
                QTest::qWait(20);
            if (alive(peer)) {
                left << QStringLiteral("%1 %2 (%3)")
                            .arg(peer.pid)
                            .arg(QString::fromLocal8Bit(peer.name))
                            .arg(QLatin1Char(processAt(peer.pid).state));
                ::kill(peer.pid, SIGCONT);
                ::kill(peer.pid, SIGKILL);
            }
        }
        const QByteArray what = "the helper said:\n" + said;
        QVERIFY2(started, what.constData());
        QVERIFY2(peers.size() >= 3, what.constData()); // the X server, the window manager, sleep
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left running: ") + left.join(QStringLiteral(", ")) + u'\n'
                                            + QString::fromLocal8Bit(said)));
        QVERIFY2(ended, what.constData());
    }

    void testProgramDeafToSigtermIsKilled()
    {
        // A program that ignores SIGTERM (a window manager stuck at its start does as much).
        const QString started = m_dir.filePath(QStringLiteral("started"));
        ChildProcess deaf;
        QVERIFY(deaf.start("/bin/sh", {"-c", "trap '' TERM; : > \"$0\"; exec sleep 100", QFile::encodeName(started)}));
        QTRY_VERIFY(QFile::exists(started));
        QElapsedTimer stopping;
        stopping.start();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not end within 500 ms of SIGTERM")));
        QVERIFY(deaf.stop(500));
        QVERIFY2(stopping.elapsed() < 5000, qPrintable(QString::number(stopping.elapsed())));
        QVERIFY(!deaf.running());
    }

private:
    QTemporaryDir m_dir;
};

int main(int argc, char* argv[])
{
    if (argc == 4 && qstrcmp(argv[1], PeersThenEnd) == 0)
        return peersThenEnd(argc, argv, argv[2], qstrcmp(argv[3], "stopped") == 0);
    return runOnXServer<TestRealXHarness, QApplication>(argc, argv);
}

#include "TestRealXHarness.moc"
