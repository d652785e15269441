#include "platform/ConnectionTest.h"
#include "platform/AppConfig.h"
#include "support/FakeCommands.h"
#include "support/TempHome.h"

#include <QTest>
#include <QTimer>

#include <optional>

#include <signal.h>

// The connection check against a stand-in ping: what the output says decides, a ping that hangs
// is ended at the bound, and a host is never taken for an option.
class TestConnectionTest : public QObject
{
    Q_OBJECT

private slots:
    void testOutputDecides_data();
    void testOutputDecides();
    void testHostIsNeverAnOption();
    void testCheckAnswersFromTheEventLoop_data();
    void testCheckAnswersFromTheEventLoop();
};

void TestConnectionTest::testOutputDecides_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("connected");
    QTest::newRow("answered") << "up" << true;
    QTest::newRow("sent, no answer") << "lost" << true;
    QTest::newRow("network unreachable") << "down" << false;
    QTest::newRow("host unknown") << "unknown" << false;
    QTest::newRow("no output") << "" << false;
}

namespace {

// The check's answer for host, once it came.
std::optional<ConnectionTest::Result> checked(const QString& host)
{
    AppConfig::setConnectionHost(host);
    QObject context;
    std::optional<ConnectionTest::Result> answer;
    ConnectionTest::check(&context, [&](const ConnectionTest::Result& result) { answer = result; });
    // Whether it came in time is what the caller checks.
    (void)QTest::qWaitFor([&] { return answer.has_value(); }, 10000);
    return answer;
}

} // namespace

void TestConnectionTest::testOutputDecides()
{
    QFETCH(QString, state);
    QFETCH(bool, connected);
    TempHome home;
    FakeCommands commands;
    commands.setPing(state);
    const std::optional<ConnectionTest::Result> answer = checked(QStringLiteral("192.0.2.1"));
    QVERIFY(answer);
    QCOMPARE(answer->connected(), connected);
    QCOMPARE(commands.pingRuns(), QStringList{"[-c][1][--][192.0.2.1]"});
}

void TestConnectionTest::testHostIsNeverAnOption()
{
    TempHome home;
    FakeCommands commands;
    commands.setPing(QStringLiteral("up"));
    const std::optional<ConnectionTest::Result> answer = checked(QStringLiteral("-f"));
    QVERIFY(answer);
    QVERIFY(!answer->connected());
    QVERIFY(commands.pingRuns().isEmpty());
}

void TestConnectionTest::testCheckAnswersFromTheEventLoop_data()
{
    QTest::addColumn<QString>("state"); // "hangs": ping never answers
    QTest::addColumn<bool>("connected");
    QTest::newRow("answered") << "up" << true;
    QTest::newRow("network unreachable") << "down" << false;
    QTest::newRow("ping hangs") << "hangs" << false;
}

void TestConnectionTest::testCheckAnswersFromTheEventLoop()
{
    // The check in the background: the event loop (a window's keys and clicks) runs on while
    // ping does, the answer comes once, and a ping that hangs is ended at the bound.
    QFETCH(QString, state);
    QFETCH(bool, connected);
    TempHome home;
    FakeCommands commands;
    if (state == QLatin1String("hangs"))
        commands.setPingHangs();
    else
        commands.setPing(state);
    QObject context;
    std::optional<ConnectionTest::Result> answer;
    int answers = 0;
    ConnectionTest::check(&context, [&](const ConnectionTest::Result& result) {
        answer = result;
        ++answers;
    }, 1000);
    QVERIFY(!answer);
    bool loopRanFirst = false;
    QTimer::singleShot(0, &context, [&] { loopRanFirst = !answer; });
    QTRY_VERIFY(answer);
    QVERIFY(loopRanFirst);
    QCOMPARE(answer->connected(), connected);
    QCOMPARE(commands.pingRuns().size(), 1);
    if (state == QLatin1String("hangs")) {
        QCOMPARE(commands.hungPingPids().size(), 1);
        QTRY_VERIFY(::kill(pid_t(commands.hungPingPids().first()), 0) != 0);
    }
    QCOMPARE(answers, 1);
}

QTEST_GUILESS_MAIN(TestConnectionTest)
#include "TestConnectionTest.moc"
