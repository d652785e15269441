#include "whois/WhoisLookup.h"

#include "platform/ModeTimer.h"
#include "platform/ShellCommand.h"
#include "whois/WhoisArguments.h"

WhoisLookup::WhoisLookup(ShellCommand* shell, ModeTimer* timer, QObject* parent)
    : QObject(parent)
    , m_shell(shell)
    , m_timer(timer)
{
    m_timer->setPeriod(TimeoutMs);
}

bool WhoisLookup::start(const WhoisTarget& target)
{
    if (m_running)
        return false;
    const std::optional<QStringList> arguments = WhoisArguments::forDomain(target.name);
    if (!arguments)
        return false;
    m_target = target;
    m_running = true;
    m_shell->setMode(ShellCommand::Asynchronous);
    m_shell->execute(WhoisArguments::Program, *arguments);
    m_timer->setMode(ModeTimer::Single);
    return true;
}

void WhoisLookup::shellCompleted()
{
    // The timer goes first, so that nothing below can leave it armed for a second, false end.
    m_timer->setMode(ModeTimer::Off);
    if (!m_running)
        return;
    Result result{m_target, Outcome::Answered, m_shell->result(), {}};
    result.answer = WhoisParser::parse(result.output);
    // What whois printed counts, whatever its exit status: it answers from the registry and then
    // ends with an error when the registrar's server it was referred to refuses.
    if (!result.answer.isEmpty())
        result.outcome = Outcome::Answered;
    else if (m_shell->exitCode() == -1 && result.output.isEmpty())
        result.outcome = Outcome::NotStarted;
    else if (m_shell->exitCode() != 0)
        result.outcome = Outcome::ErrorExit;
    else
        result.outcome = Outcome::NothingFound;
    finish(result);
}

void WhoisLookup::timerFired()
{
    // A closed run never completes, so the time-out is this run's only end.
    m_shell->close();
    if (!m_running)
        return;
    finish({m_target, Outcome::TimedOut, QString(), {}});
}

void WhoisLookup::finish(Result result)
{
    m_running = false;
    emit finished(result);
}
