/*
 * Watches for process-ending signals through a non-blocking socket pair. The signal handler writes
 * the signal's number as one byte into one end, and a QSocketNotifier on the other end wakes the
 * event loop, where readPipe() emits received() once for each byte. The pipe is a single static
 * one, so the constructor refuses to run while another instance holds it. The destructor puts the
 * default handlers back before it closes the pipe.
 */
#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int s_pipe[2] = {-1, -1}; // [0] written by the handler, [1] read by the event loop

extern "C" void onTerminationSignal(int signalNumber)
{
    // write() may change errno, and the code the signal interrupted may still be about to read it.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // The socket is non-blocking, so when its buffer is full the byte is dropped and the handler
    // still returns at once.
    [[maybe_unused]] const ssize_t n = ::write(s_pipe[0], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(const QList<int>& signalNumbers, QObject* parent)
    : QObject(parent)
{
    // An open pipe means another instance is active; this one then stays inactive with m_notifier
    // null.
    if (s_pipe[0] >= 0
        || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, s_pipe) != 0) {
        qWarning("Cannot watch for termination signals: %s", s_pipe[0] >= 0 ? "already watched" : strerror(errno));
        return;
    }
    m_notifier = new QSocketNotifier(s_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    struct sigaction action{};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls the signal interrupts are resumed instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (int signalNumber : signalNumbers) {
        // Ignored when the program started (a background job of a script ignores SIGINT, nohup
        // SIGHUP): whoever started it meant the program not to end on it, so it stays ignored.
        struct sigaction before{};
        if (::sigaction(signalNumber, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        if (::sigaction(signalNumber, &action, nullptr) == 0)
            m_signals.append(signalNumber);
    }
}

TerminationSignals::~TerminationSignals()
{
    // An inactive instance installed no handlers and owns no pipe.
    if (!m_notifier)
        return;
    for (int signalNumber : m_signals)
        ::signal(signalNumber, SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
}

bool TerminationSignals::pending() const
{
    unsigned char byte = 0;
    // MSG_PEEK leaves the byte in place, so readPipe() still delivers it later.
    return m_notifier && ::recv(s_pipe[1], &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
}

void TerminationSignals::readPipe()
{
    unsigned char bytes[16];
    for (;;) {
        // The loop drains everything waiting; on the non-blocking socket an empty read returns -1
        // instead of blocking, which ends the loop.
        const ssize_t n = ::read(s_pipe[1], bytes, sizeof bytes);
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            emit received(int(bytes[i]));
    }
}
