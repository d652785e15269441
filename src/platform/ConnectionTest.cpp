#include "platform/ConnectionTest.h"

#include "platform/AppConfig.h"
#include "platform/ApplicationQuit.h"
#include "platform/HostName.h"
#include "platform/ShellCommand.h"

#include <QHostAddress>
#include <QStandardPaths>

ConnectionTest::Result ConnectionTest::run(const QString& host, int timeoutMs)
{
    Result r;
    QString target = host.trimmed();
    if (QHostAddress(target).isNull()) {
        const std::optional<QString> ace = HostName::toAce(target);
        if (!ace)
            return r;
        target = *ace;
    }
    ShellCommand ping;
    ping.setMode(ShellCommand::Synchronous);
    ping.setTimeout(timeoutMs);
    ping.execute(QStringLiteral("ping"), {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("--"), target});
    r.output = ping.result();
    if (ApplicationQuit::endAskedWhileWaiting())
        r.outcome = Outcome::Ending;
    else if (r.output.contains(QLatin1String("transmitted"), Qt::CaseInsensitive))
        r.outcome = Outcome::Connected;
    else
        r.outcome = failureOf(r.output, !r.output.isEmpty() || pingInstalled());
    return r;
}

ConnectionTest::Result ConnectionTest::run(int timeoutMs)
{
    return run(AppConfig::connectionHost(), timeoutMs);
}

ConnectionTest::Outcome ConnectionTest::failureOf(const QString& output, bool started)
{
    if (!started)
        return Outcome::PingMissing;
    if (output.contains(QLatin1String("Operation not permitted"), Qt::CaseInsensitive))
        return Outcome::PingNotPermitted;
    return Outcome::NoConnection;
}

bool ConnectionTest::pingInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("ping")).isEmpty();
}
