/*
 * Runs the automatic update as a stack of targets. start() fills it, and startNext() launches
 * whois for the last entry and arms the timer. Then shellCompleted() or timerFired() pops that
 * entry and starts the next. The running entry stays in the list until it ends, so isRunning() is
 * true exactly while a lookup is pending.
 */
#include "whois/WhoisUpdateQueue.h"

#include "platform/ModeTimer.h"
#include "platform/ShellCommand.h"
#include "store/DomainLibrary.h"
#include "whois/WhoisArguments.h"

WhoisUpdateQueue::WhoisUpdateQueue(ShellCommand* shell, ModeTimer* timer, QObject* parent)
    : QObject(parent)
    , m_shell(shell)
    , m_timer(timer)
{
    m_timer->setPeriod(TimeoutMs);
}

bool WhoisUpdateQueue::start(const DomainLibrary& library)
{
    if (isRunning())
        return false;
    // Appended in library order and taken from the end, so the last marked record is looked up
    // first.
    for (int i = 1; i <= library.count(); ++i)
        if (library.myDomains.at(i).autoUpdate)
            m_entries.append(WhoisTarget::forRecord(library, i));
    if (m_entries.isEmpty())
        return false;
    startNext();
    return true;
}

bool WhoisUpdateQueue::hasMarked(const DomainLibrary& library)
{
    for (int i = 1; i <= library.count(); ++i)
        if (library.myDomains.at(i).autoUpdate)
            return true;
    return false;
}

void WhoisUpdateQueue::startNext()
{
    while (!m_entries.isEmpty()) {
        const WhoisTarget& target = m_entries.constLast();
        if (const std::optional<QStringList> arguments = WhoisArguments::forDomain(target.name)) {
            m_shell->setMode(ShellCommand::Asynchronous);
            m_shell->execute(WhoisArguments::Program, *arguments);
            m_timer->setMode(ModeTimer::Single);
            emit lookingUp(target);
            return;
        }
        m_entries.removeLast(); // no host name: nothing to ask
    }
    emit finished();
}

void WhoisUpdateQueue::shellCompleted()
{
    // The timer is turned off first, and a completion that comes after stop() has emptied the list
    // is ignored.
    m_timer->setMode(ModeTimer::Off);
    if (!isRunning())
        return;
    const WhoisTarget target = m_entries.takeLast();
    // Whatever whois's exit status: a referral that failed after the registry had answered
    // still leaves that answer.
    const WhoisAnswer answer = WhoisParser::parse(m_shell->result());
    // An answer with neither part, such as an error or rate-limit text, is dropped without a
    // signal.
    if (!answer.isEmpty())
        emit answered(target, answer);
    startNext();
}

void WhoisUpdateQueue::timerFired()
{
    m_shell->close();
    if (!isRunning())
        return;
    // The timed-out entry is popped with no answered() signal, and the queue moves on.
    m_entries.removeLast();
    startNext();
}

void WhoisUpdateQueue::stop()
{
    m_timer->setMode(ModeTimer::Off);
    m_shell->close();
    if (!isRunning())
        return;
    m_entries.clear();
    emit finished();
}
