#include "platform/ConnectionTest.h"

#include "platform/AppConfig.h"
#include "platform/ApplicationQuit.h"
#include "platform/HostName.h"
#include "platform/KeyboardActivity.h"
#include "platform/ShellCommand.h"

#include <QHostAddress>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <optional>
#include <utility>

namespace {

// What ping is given to reach host: an address as it is, a name in its ASCII form; nothing for
// what is neither (it never reaches ping, so it cannot pass for one of its options).
std::optional<QString> pingTarget(const QString& host)
{
    const QString target = host.trimmed();
    if (!QHostAddress(target).isNull())
        return target;
    return HostName::toAce(target);
}

QStringList pingArguments(const QString& target)
{
    return {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("--"), target};
}

// What came of a finished (or ended) ping, given whether the program is ending by now.
ConnectionTest::Result resultOf(const QString& output, bool ending)
{
    ConnectionTest::Result r;
    r.output = output;
    if (ending)
        r.outcome = ConnectionTest::Outcome::Ending;
    else if (output.contains(QLatin1String("transmitted"), Qt::CaseInsensitive))
        r.outcome = ConnectionTest::Outcome::Connected;
    else
        r.outcome = ConnectionTest::failureOf(output, !output.isEmpty() || ConnectionTest::pingInstalled());
    return r;
}

// A quit being decided (its question up) may still be called off: what the check found waits for
// that, and goes on to the command when it is, so that nothing asked for is dropped unsaid. A quit
// that goes ahead ends the program first; an end asked for meanwhile answers Ending.
void answerOnceNoQuitIsBeingDecided(QObject* context, const std::shared_ptr<std::function<void(bool ending)>>& answer)
{
    const bool ending = ApplicationQuit::endAskedWhileWaiting();
    if (ending && !ApplicationQuit::ending()) {
        constexpr int LookAgainMs = 100;
        QTimer::singleShot(
            LookAgainMs, context, [context, answer] { answerOnceNoQuitIsBeingDecided(context, answer); });
        return;
    }
    (*answer)(ending);
}

} // namespace

void ConnectionTest::check(QObject* context, std::function<void(const Result&)> answer, int timeoutMs)
{
    struct Check
    {
        std::function<void(const Result&)> answer;
        bool pinged = false;
        KeyboardActivity::Asked asked;
    };
    const std::optional<QString> target = pingTarget(AppConfig::connectionHost());
    // Asked for by the user's key, click or command: its answer is still theirs when it comes,
    // unless they have gone on to something else meanwhile.
    auto state = std::make_shared<Check>(Check{std::move(answer), target.has_value(), KeyboardActivity::askedNow()});
    auto* ping = new ShellCommand(context);
    auto* bound = new QTimer(ping);
    bound->setSingleShot(true);
    // Once, whichever comes first: ping's end, the bound (which ends ping), or no host to ping.
    const auto finish = [context, ping, bound, state] {
        if (!state->answer)
            return;
        std::function<void(const Result&)> answer = std::exchange(state->answer, nullptr);
        bound->stop();
        const QString output = ping->result();
        ping->close();
        ping->deleteLater();
        const bool pinged = state->pinged;
        const KeyboardActivity::Asked asked = state->asked;
        const auto tell = [answer = std::move(answer), output, pinged, asked](bool ending) {
            // A signal or the session's end that came with ping's answer is taken in first.
            const Result result = pinged || ending ? resultOf(output, ending) : Result{};
            const KeyboardActivity::UserRequest request(asked);
            answer(result);
        };
        answerOnceNoQuitIsBeingDecided(context, std::make_shared<std::function<void(bool)>>(tell));
    };
    QObject::connect(ping, &ShellCommand::completed, ping, finish);
    QObject::connect(bound, &QTimer::timeout, ping, finish);
    if (!target) {
        QTimer::singleShot(0, ping, finish);
        return;
    }
    ping->setMode(ShellCommand::Asynchronous);
    ping->execute(QStringLiteral("ping"), pingArguments(*target));
    bound->start(timeoutMs);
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
