/*
 * Runs helper programs so that they die with the test program. ChildProcess forks and execs on its
 * own; endWithTheTest gives a QProcess the same kill on the parent's death; runToEnd,
 * startInSession and startAgain build on QProcess with it. ChildProcess keeps only a pid, which
 * running() reaps with waitpid and clears, so stop() and the destructor know when nothing is left
 * to end. stop() moves from SIGTERM to SIGKILL, with a bounded wait after each.
 */
#include "support/ChildProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cerrno>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

ChildProcess::~ChildProcess()
{
    stop();
}

bool ChildProcess::start(const QByteArray& program, const QList<QByteArray>& arguments)
{
    stop();
    // argv is built before fork, because the child may only make system calls; its pointers stay
    // valid in the child's copy of memory until execve replaces it.
    QList<QByteArray> words{program};
    words += arguments;
    std::vector<char*> argv;
    for (const QByteArray& word : std::as_const(words))
        argv.push_back(const_cast<char*>(word.constData()));
    argv.push_back(nullptr);
    // Taken before fork, so the child can tell whether it was reparented before PR_SET_PDEATHSIG
    // took hold.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Between fork and exec in a program with threads: system calls only.
        sigset_t none;
        sigemptyset(&none);
        // Clears the signal mask inherited from the forking thread, which the started program
        // would otherwise keep across exec.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) // the test program ended meanwhile
            _exit(127);
        execve(argv[0], argv.data(), environ);
        _exit(127);
    }
    // A failed fork (-1) leaves m_pid at 0, so running() and stop() treat it as never started.
    m_pid = pid > 0 ? pid : 0;
    return m_pid != 0;
}

bool ChildProcess::running()
{
    if (m_pid == 0)
        return false;
    const pid_t ended = waitpid(m_pid, nullptr, WNOHANG);
    // ECHILD: there is no such child left to wait for, so it is forgotten as ended.
    if (ended == m_pid || (ended < 0 && errno == ECHILD))
        m_pid = 0;
    return m_pid != 0;
}

bool ChildProcess::waitForEnd(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (running()) {
        if (deadline.hasExpired())
            return false;
        // Polls every 10 ms; a 5000 ms wait makes about 500 checks.
        usleep(10000);
    }
    return true;
}

bool ChildProcess::stop(int graceMs)
{
    if (!running())
        return true;
    const pid_t pid = m_pid;
    kill(pid, SIGTERM);
    kill(pid, SIGCONT); // a stopped program holds the SIGTERM until it runs again
    if (waitForEnd(graceMs))
        return true;
    qWarning("Process %d did not end within %d ms of SIGTERM: killed", int(pid), graceMs);
    kill(pid, SIGKILL);
    if (waitForEnd(5000))
        return true;
    qWarning("Process %d did not end even when killed: left behind", int(pid));
    // Dropped so that the destructor does not wait on it again; the process is left as it is.
    m_pid = 0;
    return false;
}

void endWithTheTest(QProcess& process)
{
    // The test's own modifier runs first in the child, and the death signal is set after it.
    const std::function<void()> before = process.childProcessModifier();
    const pid_t parent = getpid();
    process.setChildProcessModifier([before, parent] {
        if (before)
            before();
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) // the test program ended meanwhile
            _exit(127);
    });
}

int runToEnd(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    endWithTheTest(process);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    // waitForFinished is also false when the program never started; the state check keeps the
    // warning to real timeouts.
    if (!process.waitForFinished(timeoutMs)) {
        if (process.state() != QProcess::NotRunning)
            qWarning("%s did not end within %d ms: killed", qPrintable(program), timeoutMs);
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    // A crash gives -1 rather than whatever exit code it reports.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool startInSession(QProcess& process, const QString& program, const QString& home, const QByteArray& sessionManager)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString runtime = QDir(home).filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    // Owner-only, as XDG_RUNTIME_DIR is expected to be.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.remove(QStringLiteral("XAUTHORITY"));
    env.insert(QStringLiteral("SESSION_MANAGER"), QString::fromLatin1(sessionManager));
    process.setProcessEnvironment(env);
    endWithTheTest(process);
    process.start(program, {});
    return process.waitForStarted();
}

bool startAgain(const QProcess& first, int timeoutMs)
{
    // Outside the session: the test's session manager takes one program at a time.
    QProcessEnvironment env = first.processEnvironment();
    env.remove(QStringLiteral("SESSION_MANAGER"));
    QProcess second;
    second.setProcessEnvironment(env);
    endWithTheTest(second);
    second.start(first.program(), first.arguments());
    if (!second.waitForFinished(timeoutMs)) {
        second.kill();
        second.waitForFinished(5000);
        return false;
    }
    // A start that failed also ends up here, with waitForFinished false, and counts as false.
    return second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0;
}
