/*
 * Checks the scanner's text and timing helpers with no window or process involved. Most tests are
 * table-driven: each _data slot adds named columns and rows, and QTest runs the matching slot once
 * per row, which reads that row with QFETCH. ScanTexts turns ping output, typed text and time-out
 * settings into verdicts, minutes, milliseconds and log lines. ScanCountdown is started with a
 * number of minutes and stepped one second at a time until it reports running out. CarrierGateways
 * maps a carrier's display name to a text-message gateway, if it has one.
 */
#include "scanner/CarrierGateways.h"
#include "scanner/ScanCountdown.h"
#include "scanner/ScanTexts.h"

#include <QTest>

// How the scanner reads ping's output, typed numbers and time-outs, and how the interval
// countdown counts.
class TestScanTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testOnlineVerdict_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("online");
        // Every row is judged against this address: an answer that comes from it counts as
        // offline, even with 0% loss.
        const QString redirect = QStringLiteral("67.215.65.132");
        QTest::newRow("linux answer") << "PING a.example (10.0.0.1) 56(84) bytes of data.\n"
                                         "1 packets transmitted, 1 received, 0% packet loss, time 0ms"
                                      << true;
        QTest::newRow("bsd answer") << "1 packets transmitted, 1 packets received, 0.0% packet loss" << true;
        QTest::newRow("linux loss") << "1 packets transmitted, 0 received, 100% packet loss, time 0ms" << false;
        QTest::newRow("bsd loss") << "1 packets transmitted, 0 packets received, 100.0% packet loss" << false;
        // Any loss at all is offline, so a half-answered ping fails just as a fully lost one does.
        QTest::newRow("partial loss") << "2 packets transmitted, 1 received, 50% packet loss" << false;
        QTest::newRow("unknown name") << "ping: nosuch.example: Name or service not known" << false;
        QTest::newRow("not permitted") << "ping: socket: Operation not permitted" << false;
        QTest::newRow("unreachable") << "connect: Network is unreachable" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("resolver redirect") << "PING gone.example (" + redirect + ") 56(84) bytes of data.\n"
                                              "1 packets transmitted, 1 received, 0% packet loss"
                                           << false;
        // Only the address itself counts, not a longer one that contains its digits.
        QTest::newRow("address containing the redirect digits")
            << "PING b.example (167.215.65.132) 56(84) bytes of data.\n1 packets transmitted, 1 received, 0% packet loss"
            << true;
    }

    void testOnlineVerdict()
    {
        QFETCH(QString, output);
        QFETCH(bool, online);
        QCOMPARE(ScanTexts::isOnline(output, QStringLiteral("67.215.65.132")), online);
    }

    // toNumber reads a leading number and ignores what follows it, so "15min" gives 15 and "ten"
    // gives 0. wholeMinutes cuts off the fraction, turns anything below zero into 0, and caps the
    // result.
    void testTypedNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::addColumn<qint64>("minutes");
        QTest::newRow("whole") << "10" << 10.0 << qint64(10);
        QTest::newRow("leading zero and blanks") << "  01" << 1.0 << qint64(1);
        QTest::newRow("fraction cut") << "2.9" << 2.9 << qint64(2);
        QTest::newRow("below one minute") << "0.5" << 0.5 << qint64(0);
        QTest::newRow("negative") << "-3" << -3.0 << qint64(0);
        QTest::newRow("letters") << "ten" << 0.0 << qint64(0);
        QTest::newRow("number then letters") << "15min" << 15.0 << qint64(15);
        QTest::newRow("empty") << "" << 0.0 << qint64(0);
        // A trillion minutes comes back as ScanTexts::MaxMinutes rather than as its own value.
        QTest::newRow("huge is capped") << "1e12" << 1e12 << ScanTexts::MaxMinutes;
    }

    void testTypedNumbers()
    {
        QFETCH(QString, text);
        QFETCH(double, number);
        QFETCH(qint64, minutes);
        QCOMPARE(ScanTexts::toNumber(text), number);
        QCOMPARE(ScanTexts::wholeMinutes(text), minutes);
    }

    void testTimeOut_data()
    {
        QTest::addColumn<double>("setting");
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("text");
        // The setting is in seconds and comes back in milliseconds: 12 gives 12000 and 4.5 gives
        // 4500. The text keeps the fraction as it was typed.
        QTest::newRow("first-run value") << 12.0 << 12000 << "Timed out after 12 seconds";
        QTest::newRow("fraction") << 4.5 << 4500 << "Timed out after 4.5 seconds";
        // Zero would time out every domain at once, below zero never: both use the default.
        QTest::newRow("zero") << 0.0 << 12000 << "Timed out after 12 seconds";
        QTest::newRow("negative") << -1.0 << 12000 << "Timed out after 12 seconds";
    }

    void testTimeOut()
    {
        QFETCH(double, setting);
        QFETCH(int, ms);
        QFETCH(QString, text);
        QCOMPARE(ScanTexts::timeOutMs(setting), ms);
        QCOMPARE(ScanTexts::timeOutText(setting), text);
    }

    void testLogLineKeepsOutsideTextAsIs()
    {
        const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
        // The domain and the detail carry %1, %2 and a newline, so any substitution or splitting
        // of the text would show in the line's ending.
        const QString line = ScanTexts::logLine(when, QStringLiteral("%1.example"), QStringLiteral("a\nb %2"));
        QVERIFY(line.startsWith(QStringLiteral("- ")));
        QVERIFY2(line.endsWith(QStringLiteral("  %1.example Offline: a\nb %2")), qPrintable(line));
        QVERIFY(line.contains(QStringLiteral(" @ ")));
    }

    void testCountdown_data()
    {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("firstText");
        QTest::addColumn<qint64>("steps");
        // Each row gives the minutes, the text after the first step, and the step on which step()
        // first returns true. One minute is 60 seconds: the first step shows 0:00:59, and the 60th
        // step runs out.
        QTest::newRow("1 minute") << qint64(1) << "in 0:00:59" << qint64(60);
        QTest::newRow("10 minutes") << qint64(10) << "in 0:09:59" << qint64(600);
        QTest::newRow("60 minutes") << qint64(60) << "in 0:59:59" << qint64(3600);
        QTest::newRow("61 minutes") << qint64(61) << "in 1:00:59" << qint64(3660);
        QTest::newRow("120 minutes") << qint64(120) << "in 1:59:59" << qint64(7200);
        QTest::newRow("nothing to count") << qint64(0) << "" << qint64(0);
    }

    void testCountdown()
    {
        QFETCH(qint64, minutes);
        QFETCH(QString, firstText);
        QFETCH(qint64, steps);
        ScanCountdown c;
        // start() returns whether there is anything to count. With zero minutes it returns false,
        // and step() then never reports running out.
        QCOMPARE(c.start(minutes), steps > 0);
        if (steps == 0) {
            QVERIFY(!c.step());
            return;
        }
        QVERIFY(!c.step());
        QCOMPARE(c.text(), firstText);
        qint64 taken = 1;
        QString last;
        // The first step is already counted in taken. The loop counts each step that returns
        // false, and the one that returns true adds nothing, hence taken + 1 == steps. For one
        // minute, steps 2 to 59 show 0:00:58 down to 0:00:01.
        while (!c.step()) {
            last = c.text();
            ++taken;
            QVERIFY(taken <= steps);
        }
        QCOMPARE(taken + 1, steps); // the step that ran out is the last of them
        QCOMPARE(last, QStringLiteral("in 0:00:01"));
        // Once it has run out, the countdown no longer counts itself as running.
        QVERIFY(!c.isRunning());
    }

    void testCountdownShowsTheHourBoundary()
    {
        ScanCountdown c;
        // 61 minutes is 3660 seconds. After 60 steps 3600 are left, which shows as 1:00:00, and
        // the next step shows 0:59:59.
        c.start(61);
        for (int i = 0; i < 60; ++i)
            c.step();
        QCOMPARE(c.text(), QStringLiteral("in 1:00:00"));
        c.step();
        QCOMPARE(c.text(), QStringLiteral("in 0:59:59"));
    }

    void testCarrierGateways_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("gateway");
        QTest::newRow("one ampersand") << "AT&T" << "txt.att.net";
        QTest::newRow("letter case ignored") << "verizon" << "vtext.com";
        QTest::newRow("shares Verizon's gateway") << "Xfinity Mobile" << "vtext.com";
        QTest::newRow("menu heading") << "Select Carrier" << "";
        QTest::newRow("empty") << "" << "";
    }

    void testCarrierGateways()
    {
        QFETCH(QString, name);
        QFETCH(QString, gateway);
        // gatewayFor yields no value for a name it doesn't know, such as the menu heading or an
        // empty name; value_or makes that compare as an empty string.
        QCOMPARE(CarrierGateways::gatewayFor(name).value_or(QString()), gateway);
        // The carrier list is checked on every row and must hold exactly 14 entries.
        QCOMPARE(CarrierGateways::all().size(), 14);
    }
};

QTEST_GUILESS_MAIN(TestScanTexts)
#include "TestScanTexts.moc"
