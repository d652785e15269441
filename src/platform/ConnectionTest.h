#pragma once

#include <QString>

#include <functional>

class QObject;

// The connection check shared by the scanner and the WHOIS lookups: one ping of a public host,
// bounded in time. It passes when ping sent its request ("transmitted" in its statistics), whether
// or not an answer came: the name resolved and the network is there.
class ConnectionTest
{
public:
    enum class Outcome
    {
        Connected,
        NoConnection,
        PingMissing,      // the ping program could not be started
        PingNotPermitted, // this system does not let ping send requests
        Ending            // the program was told to end while the check waited: nothing more starts
    };

    struct Result
    {
        Outcome outcome = Outcome::NoConnection;
        QString output; // everything ping printed
        bool connected() const { return outcome == Outcome::Connected; }
        bool ending() const { return outcome == Outcome::Ending; }
    };

    // What the user is told when the check finds no network (the scanner and the WHOIS lookups
    // say it alike).
    static QString noConnectionTitle() { return QStringLiteral("No Connection"); }
    static QString noConnectionText()
    {
        return QStringLiteral("You don't appear to be connected to the internet. Please check your connection and "
                              "try again.");
    }

    // The command that asked for the check goes on when it answers, so within a few seconds.
    static constexpr int WaitMs = 3000;

    // Pings the configured public host in the background and hands what came of it to answer,
    // once, from the event loop and only while context lives: the windows go on taking keys and
    // clicks while ping runs. A check that a key, click or command of the user's started answers
    // as that command while they have typed and clicked nothing since: what answer opens is then
    // the answer to the user. An end of the program asked for meanwhile (a signal, the session's
    // end, a quit that goes ahead) answers Ending; a quit still being decided (its question up) is
    // waited for, and one called off lets the check answer as it found.
    static void check(QObject* context, std::function<void(const Result&)> answer, int timeoutMs = WaitMs);

    // Reads a finished ping's output for the two failures that are not the network's.
    static Outcome failureOf(const QString& output, bool started);
    // True when a program named ping is on the PATH.
    static bool pingInstalled();
};
