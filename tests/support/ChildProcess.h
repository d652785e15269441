#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <csignal>
#include <sys/types.h>

class QProcess;

// A program the harness runs beside a test for a while (an X server, a window manager). It cannot
// outlive the test program: the kernel kills it (SIGKILL) once the thread that started it ends,
// however that ends (an exit, an abort, a crash, a signal, SIGKILL). Killed outright, as a program
// may be stopped then (an X server or a window manager stopped to slow it down, or by hand), and a
// stopped program holds any other signal, and CTest's output with it, for good. No wait for it is
// without bound: stop() sends SIGTERM (and SIGCONT, should it be stopped), so that it ends as it
// would (an X server removes its socket), and SIGKILL to one that has not ended a few seconds later.
class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program (a path) with the arguments; it keeps the descriptors not marked
    // close-on-exec. False when it could not be started.
    bool start(const QByteArray& program, const QList<QByteArray>& arguments);
    // Started, and not known to have ended.
    bool running();
    // True once it has ended; false when even SIGKILL did not end it within a few seconds.
    bool stop(int graceMs = 5000);
    // Its process id; 0 before it was started.
    pid_t pid() const { return m_pid; }

private:
    bool waitForEnd(int timeoutMs);

    pid_t m_pid = 0;
};

// Ties the program process starts to the test program as ChildProcess does its own: the kernel
// kills it (SIGKILL) once the thread that starts it ends, however the test program ends, so that
// no server, bus or program under test lives on holding its port, its files or CTest's output. Call
// it before process.start(), after any child process modifier of the test's own, which it keeps.
void endWithTheTest(QProcess& process);

// Starts program (the real program, built beside the tests) as the user's session starts it: in
// the home folder home, its runtime folder there (owner-only), on the test's X server without an
// X authority, in the session manager's session at sessionManager. False when it did not start.
bool startInSession(QProcess& process, const QString& program, const QString& home, const QByteArray& sessionManager);

// Starts the program first runs once more, as the user does from another program, in first's home
// and on its X server but outside its session: true when that second start ended within timeoutMs
// with exit code 0, as one that hands over to the program already running does.
bool startAgain(const QProcess& first, int timeoutMs = 30000);

// Runs a program to its end, waiting timeoutMs at most (then it is killed): its exit code, or -1
// when it did not start, crashed or took too long.
int runToEnd(const QString& program, const QStringList& arguments, int timeoutMs = 60000);
