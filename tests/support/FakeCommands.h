#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Stand-ins for the `whois` and `ping` programs, put first on PATH for as long as this lives,
// so tests run the real programs' way (a process, an argument list) without the internet.
//
// whois answers with answers/<last argument>.txt, or "No match for ..." when there is none.
// Per name, a file <name>.hang makes it hang, <name>.fail makes it fail, <name>.slow answers
// after a moment, <name>.refused answers and then ends as the real whois does when the server
// it was referred to refuses: "connect: Connection refused" on stderr and status 2;
// setWhoisMode() does the same for every name ("hang", "fail", "empty", "slow", "refused"); "lag"
// answers after 1.5 s, about as long as a registry takes.
// "held" answers once releaseHeldWhois() was called, so a test decides when a lookup ends (or
// once this is gone, or after two minutes: a run held never outlives the test).
// ping prints what setPing() gave it (nothing by default), or hangs, for every host or for one,
// after sending its caller the signal setPingSignalsCaller() named, if any. Both write each run's
// arguments, one run per line, each argument in [brackets], to whois.log and ping.log, and the
// process ID of each run that hangs to whois.hung and ping.hung. whois also writes the descriptors
// it was started with, one run per line, each as [number target], to whois.fds; ping writes every
// run's process ID to ping.pids.
class FakeCommands
{
public:
    FakeCommands();
    ~FakeCommands();

    QString dir() const { return m_dir.path(); }

    // What a registry answers for a domain with this registrar and expiry date (YYYY-MM-DD).
    static QByteArray whoisAnswer(const QString& registrar, const QString& isoDate);
    void setWhoisAnswer(const QString& name, const QByteArray& answer);
    void setWhoisAnswerFromFixture(const QString& name, const QString& fixtureFile);
    void setWhoisMode(const QString& mode);                     // "" answers
    void setWhoisModeFor(const QString& name, const QString& mode); // "hang", "fail", "slow", "refused"
    void releaseHeldWhois();                                    // every "held" run answers now
    void removeWhois();                                         // as if it were not installed
    void useInstalledWhois();                                   // the system's own whois, found further down PATH

    // "up": iputils' report of one packet sent and answered; "lost": sent, no answer; "down":
    // the network unreachable; "unknown": the host name not found.
    void setPing(const QString& state);
    void setPingHangs();
    // ping answers (as setPing() said) only once releaseHeldPing() was called (as "held" above).
    void setPingHeld();
    void releaseHeldPing();
    // ping sends this signal to the program that runs it before it answers, as a `kill` or a
    // logout does while the program waits for the ping.
    void setPingSignalsCaller(int signalNumber);
    void setPingHangsFor(const QString& host);

    QStringList whoisRuns() const { return lines(QStringLiteral("whois.log")); }
    QStringList pingRuns() const { return lines(QStringLiteral("ping.log")); }
    QStringList whoisDescriptors() const { return lines(QStringLiteral("whois.fds")); }
    // The process IDs of whois and ping runs that hung, for checking that they were ended.
    QList<qint64> hungWhoisPids() const { return pidsIn(QStringLiteral("whois.hung")); }
    QList<qint64> hungPingPids() const { return pidsIn(QStringLiteral("ping.hung")); }
    // The ping runs that have not ended yet (whether they answered or were ended).
    int pingsRunning() const;

private:
    QList<qint64> pidsIn(const QString& file) const;
    QStringList lines(const QString& file) const;
    void write(const QString& file, const QByteArray& bytes) const;

    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};
