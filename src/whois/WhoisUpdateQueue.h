#pragma once

#include "whois/WhoisParser.h"
#include "whois/WhoisTarget.h"

#include <QList>
#include <QObject>

class DomainLibrary;
class ModeTimer;
class ShellCommand;

// The automatic update: every record marked for it is looked up, one `whois` at a time, from the
// last record of the library to the first, each watched by its own time-out. A lookup that
// fails or times out is dropped quietly; the next one starts from its end. The runner and the
// timer are the window's; its handlers call shellCompleted() and timerFired().
class WhoisUpdateQueue : public QObject
{
    Q_OBJECT

public:
    static constexpr int TimeoutMs = 15000;

    // Sets the timer's period to TimeoutMs.
    WhoisUpdateQueue(ShellCommand* shell, ModeTimer* timer, QObject* parent = nullptr);

    // Queues every marked record and starts the first lookup. False, and nothing starts, when no
    // record is marked or the queue runs already.
    bool start(const DomainLibrary& library);
    bool isRunning() const { return !m_entries.isEmpty(); }
    static bool hasMarked(const DomainLibrary& library);
    // Ends the running lookup and forgets the rest; finished() follows when it was running.
    void stop();

    void shellCompleted();
    void timerFired();

signals:
    void lookingUp(const WhoisTarget& target);
    // An answer with at least one part, whatever whois's exit status.
    void answered(const WhoisTarget& target, const WhoisAnswer& answer);
    void finished();

private:
    void startNext();

    ShellCommand* m_shell;
    ModeTimer* m_timer;
    QList<WhoisTarget> m_entries; // the last one is being looked up
};
