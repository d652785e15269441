/*
 * Runs real programs from /bin through ShellCommand, in both its waiting and background modes, and
 * checks the exit code, output, running state and completed signal that each run leaves. The cases
 * cover: arguments passed untouched, completion reported only after execute() returns, close() and
 * timeouts ending a run silently with exit code -1, a program that cannot start, a second
 * execute() taking over from a running one, and output cut at MaxOutputBytes.
 */
#include "platform/ShellCommand.h"

#include <QSignalSpy>
#include <QTest>

// Outside programs run with argument lists: nothing reaches a shell, a background run reports its
// end once, and a closed run reports nothing.
class TestShellCommand : public QObject
{
    Q_OBJECT

private slots:
    void testArgumentsAreNotInterpreted();
    void testBackgroundRunCompletesAfterCaller();
    void testClosedRunReportsNothing();
    void testMissingProgramCompletes();
    void testNewRunReplacesRunningOne();
    void testSynchronousTimeout();
    void testEndlessOutputIsBounded_data();
    void testEndlessOutputIsBounded();
};

void TestShellCommand::testArgumentsAreNotInterpreted()
{
    ShellCommand shell;
    // Holds a semicolon, $( ), backticks and a redirection. If a shell read any of them, echo's
    // output would differ from this exact text.
    const QString hostile = QStringLiteral("x.com; echo INJECTED $(id) `id` > /dev/null");
    // echo prints the leading -- as well, which is why the expected result starts with "-- ".
    shell.execute(QStringLiteral("/bin/echo"), {QStringLiteral("--"), hostile});
    QCOMPARE(shell.exitCode(), 0);
    QCOMPARE(shell.result(), QStringLiteral("-- ") + hostile + QLatin1Char('\n'));
}

void TestShellCommand::testBackgroundRunCompletesAfterCaller()
{
    ShellCommand shell;
    shell.setMode(ShellCommand::Asynchronous);
    QSignalSpy done(&shell, &ShellCommand::completed);
    // Writes one word to each stream, and both must show up in result().
    shell.execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo out; echo err >&2")});
    QCOMPARE(done.count(), 0); // never from inside execute()
    QVERIFY(done.wait(5000));
    QCOMPARE(done.count(), 1);
    QVERIFY(shell.result().contains(QLatin1String("out")));
    QVERIFY(shell.result().contains(QLatin1String("err")));
    QCOMPARE(shell.exitCode(), 0);
    QVERIFY(!shell.isRunning());
}

void TestShellCommand::testClosedRunReportsNothing()
{
    ShellCommand shell;
    shell.setMode(ShellCommand::Asynchronous);
    QSignalSpy done(&shell, &ShellCommand::completed);
    shell.execute(QStringLiteral("/bin/sleep"), {QStringLiteral("5")});
    // QTRY_ polls because the background process need not be running yet when execute() returns.
    QTRY_VERIFY(shell.isRunning());
    shell.close();
    QVERIFY(!shell.isRunning());
    QVERIFY(!done.wait(300));
    // -1 is the exit code left by a run that was ended rather than allowed to exit.
    QCOMPARE(shell.exitCode(), -1);
}

void TestShellCommand::testMissingProgramCompletes()
{
    ShellCommand shell;
    shell.setMode(ShellCommand::Asynchronous);
    QSignalSpy done(&shell, &ShellCommand::completed);
    // A program that cannot start still reports completed once, after execute() has returned, with
    // exit code -1 and empty output.
    shell.execute(QStringLiteral("/nonexistent/whois"), {QStringLiteral("example.com")});
    QCOMPARE(done.count(), 0);
    QVERIFY(done.wait(2000));
    QCOMPARE(shell.exitCode(), -1);
    QVERIFY(shell.result().isEmpty());
}

void TestShellCommand::testNewRunReplacesRunningOne()
{
    ShellCommand shell;
    shell.setMode(ShellCommand::Asynchronous);
    QSignalSpy done(&shell, &ShellCommand::completed);
    shell.execute(QStringLiteral("/bin/sleep"), {QStringLiteral("5")});
    // Issued while sleep still runs. Only this run may report, and only its output is kept.
    shell.execute(QStringLiteral("/bin/echo"), {QStringLiteral("second")});
    QVERIFY(done.wait(5000));
    QCOMPARE(shell.result(), QStringLiteral("second\n"));
    QVERIFY(!done.wait(300));
    QCOMPARE(done.count(), 1);
}

void TestShellCommand::testSynchronousTimeout()
{
    ShellCommand shell;
    // No setMode here, so execute() is expected to block until the 200 ms limit ends sleep, and
    // completed is not emitted.
    shell.setTimeout(200);
    QSignalSpy done(&shell, &ShellCommand::completed);
    shell.execute(QStringLiteral("/bin/sleep"), {QStringLiteral("5")});
    QVERIFY(!shell.isRunning());
    QCOMPARE(shell.exitCode(), -1);
    QCOMPARE(done.count(), 0);
}

void TestShellCommand::testEndlessOutputIsBounded_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("background") << int(ShellCommand::Asynchronous);
    QTest::newRow("waiting") << int(ShellCommand::Synchronous);
}

void TestShellCommand::testEndlessOutputIsBounded()
{
    QFETCH(int, mode);
    ShellCommand shell;
    shell.setMode(mode);
    shell.setTimeout(10000);
    QSignalSpy done(&shell, &ShellCommand::completed);
    // 20 MB without a line end: the run still ends, and its text is cut.
    shell.execute(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("yes x | tr -d '\\n' | head -c 20000000")});
    // In waiting mode execute() has already returned with the result, so only the background row
    // has to wait for completed.
    if (mode == ShellCommand::Asynchronous)
        QVERIFY(done.wait(10000));
    QCOMPARE(shell.exitCode(), 0);
    const QString output = shell.result();
    // The 20,000,000 characters are cut to exactly MaxOutputBytes. Since each x is one byte, bytes
    // and characters count the same.
    QCOMPARE(output.size(), ShellCommand::MaxOutputBytes);
    QVERIFY(output.startsWith(QStringLiteral("xxxx")));
}

QTEST_MAIN(TestShellCommand)
#include "TestShellCommand.moc"
