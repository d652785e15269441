/*
 * Remembers, after the program's setup has run, the handler each of SIGTERM, SIGHUP and SIGINT
 * meets, kept in the order of Ending, and later checks that each signal still meets that same
 * handler.
 */
#include "support/RaisedSignals.h"

#include <array>
#include <csignal>

namespace {

constexpr std::array<int, 3> Ending = {SIGTERM, SIGHUP, SIGINT};
std::array<void (*)(int), Ending.size()> s_handlers = {};

void (*handlerOf(int signalNumber))(int)
{
    struct sigaction current{};
    if (::sigaction(signalNumber, nullptr, &current) != 0)
        return SIG_ERR;
    // A handler installed with SA_SIGINFO lives in sa_sigaction; the cast is only there so it can
    // be compared.
    return (current.sa_flags & SA_SIGINFO) ? reinterpret_cast<void (*)(int)>(current.sa_sigaction)
                                           : current.sa_handler;
}

} // namespace

void RaisedSignals::watch(const std::function<void()>& setUp)
{
    // Whatever runs the tests may have had SIGINT ignored, and an ignored signal stays ignored.
    ::signal(SIGINT, SIG_DFL);
    setUp();
    for (size_t i = 0; i < Ending.size(); ++i)
        s_handlers[i] = handlerOf(Ending[i]);
}

bool RaisedSignals::reachTheProgram()
{
    for (size_t i = 0; i < Ending.size(); ++i) {
        void (*handler)(int) = handlerOf(Ending[i]);
        // A default, ignored or unreadable handler counts as not reaching the program, even when
        // it is unchanged.
        if (handler == SIG_DFL || handler == SIG_IGN || handler == SIG_ERR || handler != s_handlers[i])
            return false;
    }
    return true;
}
