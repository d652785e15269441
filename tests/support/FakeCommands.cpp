/*
 * Writes shell scripts named whois and ping into a temporary folder and puts that folder first on
 * PATH. The setters write control files that the scripts read on each run, and the scripts append
 * logs that the getters read back. whois picks a mode from whois.mode, overridden per name by
 * answers/<name>.mode, then prints answers/<name>.txt; ping reads ping.out, ping.exit, ping.hang
 * and ping.held. The destructor puts the earlier PATH back.
 */
#include "support/FakeCommands.h"

#include <QDir>
#include <QFile>

#include <csignal>

namespace {

// The last argument is the name looked up; "held" polls 6000 times at 20 ms, so a held run gives
// up after about 120 s, or sooner once the folder is gone.
const QByteArray WhoisScript = R"SH(#!/bin/sh
dir="$(/usr/bin/dirname "$0")"
line=""
for a; do line="$line[$a]"; done
printf '%s\n' "$line" >> "$dir/whois.log"
/usr/bin/find "/proc/$$/fd" -mindepth 1 -printf '[%f %l]' >> "$dir/whois.fds"; echo >> "$dir/whois.fds"
for last; do :; done
mode=$(/bin/cat "$dir/whois.mode" 2>/dev/null)
[ -f "$dir/answers/$last.mode" ] && mode=$(/bin/cat "$dir/answers/$last.mode")
case "$mode" in
  hang) echo $$ >> "$dir/whois.hung"; exec /bin/sleep 60 ;;
  fail) echo "fgets: Connection reset by peer" >&2; exit 1 ;;
  empty) exit 0 ;;
  slow) /bin/sleep 1 ;;
  lag) /bin/sleep 1.5 ;;
  held) n=0; while [ ! -f "$dir/whois.go" ] && [ -d "$dir" ] && [ $n -lt 6000 ]; do /bin/sleep 0.02; n=$((n+1)); done ;;
esac
if [ -f "$dir/answers/$last.txt" ]; then /bin/cat "$dir/answers/$last.txt"; else echo "No match for \"$last\"."; fi
if [ "$mode" = refused ]; then echo "connect: Connection refused" >&2; exit 2; fi
)SH";

// The ping.signal kill goes to $PPID, the program that ran ping, before anything is printed; the
// held loop has the same bound as whois.
const QByteArray PingScript = R"SH(#!/bin/sh
dir="$(/usr/bin/dirname "$0")"
echo $$ >> "$dir/ping.pids"
line=""
for a; do line="$line[$a]"; done
printf '%s\n' "$line" >> "$dir/ping.log"
[ -f "$dir/ping.signal" ] && kill -"$(/bin/cat "$dir/ping.signal")" "$PPID"
for last; do :; done
if [ -f "$dir/ping.hang" ] || [ -f "$dir/answers/$last.ping-hang" ]; then echo $$ >> "$dir/ping.hung"; exec /bin/sleep 60; fi
n=0; [ -f "$dir/ping.held" ] && while [ ! -f "$dir/ping.go" ] && [ -d "$dir" ] && [ $n -lt 6000 ]; do /bin/sleep 0.02; n=$((n+1)); done
[ -f "$dir/ping.out" ] && /bin/cat "$dir/ping.out"
exit $(/bin/cat "$dir/ping.exit" 2>/dev/null || echo 0)
)SH";

} // namespace

FakeCommands::FakeCommands()
{
    // The answers folder must exist before any per-name file is written, because write() makes no
    // folders.
    QDir(m_dir.path()).mkdir(QStringLiteral("answers"));
    write(QStringLiteral("whois"), WhoisScript);
    write(QStringLiteral("ping"), PingScript);
    for (const QString& name : {QStringLiteral("whois"), QStringLiteral("ping")})
        QFile::setPermissions(m_dir.filePath(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_oldPath = qgetenv("PATH");
    // Prepended, so these scripts are found before installed programs of the same names.
    qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_oldPath);
}

FakeCommands::~FakeCommands()
{
    qputenv("PATH", m_oldPath);
}

// Truncate makes each write replace the whole file; when the open fails, nothing is written and
// nothing is reported.
void FakeCommands::write(const QString& file, const QByteArray& bytes) const
{
    QFile f(m_dir.filePath(file));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QStringList FakeCommands::lines(const QString& file) const
{
    QFile f(m_dir.filePath(file));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts drops the empty piece after the last newline; a missing file gives an empty
    // list.
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QByteArray FakeCommands::whoisAnswer(const QString& registrar, const QString& isoDate)
{
    // For example, ("R", "2030-01-01") gives a "Registry Expiry Date: 2030-01-01T04:00:00Z" line.
    return ("Domain Name: X\nRegistrar: " + registrar + "\nRegistry Expiry Date: " + isoDate + "T04:00:00Z\n")
        .toUtf8();
}

void FakeCommands::setWhoisAnswer(const QString& name, const QByteArray& answer)
{
    write(QStringLiteral("answers/") + name + QStringLiteral(".txt"), answer);
}

void FakeCommands::setWhoisAnswerFromFixture(const QString& name, const QString& fixtureFile)
{
    QFile f(fixtureFile);
    if (f.open(QIODevice::ReadOnly))
        setWhoisAnswer(name, f.readAll());
}

void FakeCommands::setWhoisMode(const QString& mode)
{
    // Applies to every name without its own answers/<name>.mode; a mode that matches no case
    // branch answers normally.
    write(QStringLiteral("whois.mode"), mode.toUtf8());
}

void FakeCommands::setWhoisModeFor(const QString& name, const QString& mode)
{
    write(QStringLiteral("answers/") + name + QStringLiteral(".mode"), mode.toUtf8());
}

void FakeCommands::releaseHeldWhois()
{
    write(QStringLiteral("whois.go"), QByteArray());
}

void FakeCommands::useInstalledWhois()
{
    // With the script gone, the PATH lookup reaches the folders after this one.
    QFile::remove(m_dir.filePath(QStringLiteral("whois")));
}

void FakeCommands::removeWhois()
{
    // An installed whois further down PATH must not stand in: only this folder stays on it.
    QFile::remove(m_dir.filePath(QStringLiteral("whois")));
    qputenv("PATH", QFile::encodeName(m_dir.path()));
}

// A state not listed leaves out empty and the exit code 0, so ping prints nothing and succeeds.
void FakeCommands::setPing(const QString& state)
{
    QByteArray out;
    int exitCode = 0;
    if (state == QLatin1String("up")) {
        out = "PING 192.0.2.1 (192.0.2.1) 56(84) bytes of data.\n64 bytes from 192.0.2.1: icmp_seq=1 ttl=57 "
              "time=11.2 ms\n\n--- 192.0.2.1 ping statistics ---\n1 packets transmitted, 1 received, 0% packet "
              "loss, time 0ms\nrtt min/avg/max/mdev = 11.2/11.2/11.2/0.000 ms\n";
    } else if (state == QLatin1String("lost")) {
        out = "PING 192.0.2.1 (192.0.2.1) 56(84) bytes of data.\n\n--- 192.0.2.1 ping statistics ---\n"
              "1 packets transmitted, 0 received, 100% packet loss, time 0ms\n";
        exitCode = 1;
    } else if (state == QLatin1String("down")) {
        out = "ping: connect: Network is unreachable\n";
        exitCode = 2;
    } else if (state == QLatin1String("unknown")) {
        out = "ping: nowhere.example: Name or service not known\n";
        exitCode = 2;
    }
    write(QStringLiteral("ping.out"), out);
    write(QStringLiteral("ping.exit"), QByteArray::number(exitCode));
    // Clears an earlier setPingHangs, but not ping.held and not per-host hangs.
    QFile::remove(m_dir.filePath(QStringLiteral("ping.hang")));
}

void FakeCommands::setPingHangs()
{
    write(QStringLiteral("ping.hang"), QByteArray());
}

void FakeCommands::setPingHeld()
{
    write(QStringLiteral("ping.held"), QByteArray());
}

void FakeCommands::releaseHeldPing()
{
    write(QStringLiteral("ping.go"), QByteArray());
}

void FakeCommands::setPingSignalsCaller(int signalNumber)
{
    write(QStringLiteral("ping.signal"), QByteArray::number(signalNumber));
}

void FakeCommands::setPingHangsFor(const QString& host)
{
    write(QStringLiteral("answers/") + host + QStringLiteral(".ping-hang"), QByteArray());
}

int FakeCommands::pingsRunning() const
{
    int running = 0;
    for (const qint64 pid : pidsIn(QStringLiteral("ping.pids")))
        running += ::kill(pid_t(pid), 0) == 0 ? 1 : 0;
    return running;
}

QList<qint64> FakeCommands::pidsIn(const QString& file) const
{
    QList<qint64> pids;
    for (const QString& line : lines(file))
        pids << line.toLongLong();
    return pids;
}
