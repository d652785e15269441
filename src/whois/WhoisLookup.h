#pragma once

#include "whois/WhoisParser.h"
#include "whois/WhoisTarget.h"

#include <QObject>

class ModeTimer;
class ShellCommand;

// One manual WHOIS lookup at a time: runs `whois` for a record in the background, watched by a
// time-out, and reports exactly one end per start: the parsed answer, a failure or the
// time-out. The runner and the timer are the window's; its handlers call shellCompleted() and
// timerFired().
class WhoisLookup : public QObject
{
    Q_OBJECT

public:
    static constexpr int TimeoutMs = 5700;

    enum class Outcome
    {
        Answered,     // at least the registrar or the date was found, whatever whois's exit status
        NotStarted,   // the whois program is missing or could not run
        ErrorExit,    // whois ended with an error and printed neither part
        NothingFound, // an empty answer, or one with neither part
        TimedOut
    };

    struct Result
    {
        WhoisTarget target;
        Outcome outcome = Outcome::Answered;
        QString output; // everything whois printed
        WhoisAnswer answer;
    };

    // Sets the timer's period to TimeoutMs.
    WhoisLookup(ShellCommand* shell, ModeTimer* timer, QObject* parent = nullptr);

    // Starts looking up target.name. False, and nothing runs, while a lookup is running or when
    // the name is no host name.
    bool start(const WhoisTarget& target);
    bool isRunning() const { return m_running; }
    // The record of the lookup running now (or of the last one).
    const WhoisTarget& target() const { return m_target; }

    void shellCompleted();
    void timerFired();

signals:
    void finished(const WhoisLookup::Result& result);

private:
    void finish(Result result);

    ShellCommand* m_shell;
    ModeTimer* m_timer;
    WhoisTarget m_target;
    bool m_running = false;
};
