#include "support/FakePing.h"
#include "platform/AppConfig.h"
#include "platform/ShellCommand.h"
#include "platform/UserMessages.h"
#include "platform/ElidedLabel.h"
#include "scanner/winTest.h"
#include "store/Globals.h"
#include "support/ChildProcess.h"
#include "support/TempHome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

// Scan runs against real ping processes: a stand-in ping on PATH plays every kind of host, and
// one run uses the system's ping on loopback.
class TestScanRun : public QObject
{
    Q_OBJECT

    struct Run
    {
        winTest window;
        QStringList names;
        QStringList log;
        explicit Run(QStringList list)
            : names(std::move(list))
        {
            window.listedDomains = [this] { return names; };
            connect(&window, &winTest::outageLogged, &window, [this](const QString& line) { log << line; });
        }
        QStringList rows() const
        {
            QStringList r;
            for (int i = 0; i < window.boxStatus->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* item = window.boxStatus->topLevelItem(i);
                r << item->text(0) + " " + item->text(1);
            }
            return r;
        }
        // The countdown on, one minute; then run out, which starts an interval run.
        void countEveryMinute()
        {
            Globals::autoScan = true;
            Globals::autoScanMinutes = 1;
            window.setup();
        }
        void countdownRunsOut()
        {
            for (int i = 0; i < 60; ++i)
                window.tmrScan_Action();
        }
        QString tip(int row) const { return window.boxStatus->topLevelItem(row)->toolTip(0); }
        bool scan()
        {
            QSignalSpy done(&window, &winTest::runFinished);
            window.startScan();
            return done.count() == 1 || done.wait(20000);
        }
    };

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TempHome>();
        Globals::resetToStartValues();
        Globals::timeOutWait = 12;
        AppConfig::setConnectionHost(QStringLiteral("check.example"));
        UserMessages::clearShown();
    }

    void cleanup() { m_home.reset(); }

    void testEachKindOfHost()
    {
        FakePing ping("up.example) online 192.0.2.1 ;;\n"
                      "lost.example) lost 192.0.2.2 ;;\n"
                      "gone.example) unknown ;;\n"
                      "parked.example) online 67.215.65.132 ;;\n"
                      "denied.example) echo 'ping: socket: Operation not permitted' >&2; exit 2 ;;\n");
        Run run({"up.example", "lost.example", "bad name;touch pwned", "gone.example", "parked.example",
                 "denied.example", "", "up.example"});
        QSignalSpy alerts(&run.window, &winTest::alertRaised);
        QVERIFY(run.scan());
        QCOMPARE(run.rows(),
                 (QStringList{"up.example Online", "lost.example Offline", "bad name;touch pwned Offline",
                              "gone.example Offline", "parked.example Offline", "denied.example Offline",
                              " Offline", "up.example Online"}));
        QCOMPARE(run.window.downDomains,
                 QStringLiteral("lost.example, bad name;touch pwned, gone.example, parked.example, denied.example, "));
        QVERIFY(run.window.foundDown);
        QCOMPARE(run.log.size(), 6);
        QVERIFY(run.log[0].contains(QStringLiteral("  lost.example Offline: PING lost.example")));
        QVERIFY(run.log[0].contains(QStringLiteral("100% packet loss")));
        QVERIFY(run.log[1].endsWith(QStringLiteral("bad name;touch pwned Offline: Invalid domain name")));
        QVERIFY(run.log[2].endsWith(QStringLiteral("Name or service not known")));
        QVERIFY(run.log[4].endsWith(QStringLiteral("Operation not permitted")));
        QVERIFY(run.tip(1).contains(QStringLiteral("100% packet loss")));
        QVERIFY(run.tip(0).isEmpty());
        // Names travel as one argument after "--"; a name that is no host name never runs.
        const QStringList calls = ping.calls();
        QVERIFY(calls.contains(QStringLiteral("-c 1 -- up.example")));
        QVERIFY(calls.contains(QStringLiteral("-c 1 -- check.example")));
        QCOMPARE(calls.filter(QStringLiteral("bad")).size(), 0);
        QVERIFY(!QFile::exists(QStringLiteral("pwned")));
        // A scan the user started never alerts.
        QCOMPARE(alerts.count(), 0);
        QVERIFY(!run.window.fldScanning->isVisible() && !run.window.isScanning());
    }

    void testScanningLabelFitsItsPlace()
    {
        // "Scanning..." in the label's 66 pixels: whole, or cut short with "…", never mid-letter.
        winTest window;
        auto* label = qobject_cast<ElidedLabel*>(window.fldScanning);
        QVERIFY(label);
        QCOMPARE(label->size(), QSize(66, 20));
        const QString text = label->text();
        QCOMPARE(text, QStringLiteral("Scanning..."));
        const QString shown = label->shownText();
        QVERIFY2(shown == text || (shown.endsWith(QChar(0x2026)) && text.startsWith(shown.chopped(1))),
                 qPrintable(shown));
        QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->width());
    }

    void testTimedOutPingNeverCountsForTheNextDomain()
    {
        // The slow ping's pause runs apart from it, so it marks when the ping would have ended
        // even after the ping was killed. It lasts until the next domain's ping has started, past
        // any time-out, and that ping answers only once the killed one's end has come (if it comes):
        // the end of the ping that timed out falls inside the next domain's.
        FakePing ping("slow.example) (: > \"$(dirname \"$0\")/slow.start\"; "
                      "waitfor up.start; : > \"$(dirname \"$0\")/slow.end\") & wait $!; online 192.0.2.9 ;;\n"
                      "up.example) : > \"$(dirname \"$0\")/up.start\"; "
                      "[ -e \"$(dirname \"$0\")/slow.start\" ] && waitfor slow.end; online 127.0.0.1 ;;\n",
                      "waitfor() { i=0; while [ ! -e \"$(dirname \"$0\")/$1\" ] && [ $i -lt 600 ]; do "
                      "sleep 0.05; i=$((i + 1)); done; }\n");
        // Long enough for a ping on a busy machine: only the slow one outlasts it.
        Globals::timeOutWait = 3;
        Run run({"slow.example", "up.example"});
        QVERIFY(run.scan());
        QCOMPARE(run.rows(), (QStringList{"slow.example Offline", "up.example Online"}));
        QVERIFY(run.tip(0).contains(QStringLiteral("Timed out after 3 seconds")));
        QCOMPARE(run.log.size(), 1);
        QVERIFY(run.log[0].endsWith(QStringLiteral("slow.example Offline: Timed out after 3 seconds")));
        // The killed ping's end, had it come, changes nothing. (Killed before its pause began, it
        // has no end to wait for.)
        const QDir marks(ping.dir());
        if (QFile::exists(marks.filePath(QStringLiteral("slow.start"))))
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marks.filePath(QStringLiteral("slow.end"))), 20000);
        QCoreApplication::processEvents();
        QCOMPARE(run.rows().size(), 2);
        QCOMPARE(run.log.size(), 1);
    }

    void testNewStartDropsTheRunningPing()
    {
        FakePing ping("slow.example) (: > \"$(dirname \"$0\")/slow.start\"; sleep 2; : > \"$(dirname \"$0\")/slow.end\") & "
                      "wait $!; lost 192.0.2.9 ;;\n");
        Run run({"slow.example", "up.example"});
        QSignalSpy done(&run.window, &winTest::runFinished);
        run.window.startScan();
        QTRY_VERIFY(run.window.pingShell->isRunning());
        // Dropped in the middle of its pause, so that its would-be end is marked.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(ping.dir()).filePath(QStringLiteral("slow.start"))), 20000);
        run.names = {"up.example"};
        run.window.startScan();
        QVERIFY(done.wait(10000));
        // Until the dropped ping would have ended.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(ping.dir()).filePath(QStringLiteral("slow.end"))), 20000);
        QCoreApplication::processEvents();
        QCOMPARE(run.rows(), QStringList{"up.example Online"});
        QCOMPARE(done.count(), 1);
        QVERIFY(run.log.isEmpty());
    }

    void testCloseDropsOnlyThePingInProgress()
    {
        FakePing ping("slow.example) sleep 2; lost 192.0.2.9 ;;\n");
        Run run({"slow.example", "next.example", "up.example"});
        QSignalSpy done(&run.window, &winTest::runFinished);
        run.window.startScan();
        QTRY_VERIFY(run.window.pingShell->isRunning());
        run.window.btnClose->click();
        QVERIFY(done.wait(10000));
        QCOMPARE(run.rows(), (QStringList{"next.example Online", "up.example Online"}));
        QVERIFY(run.log.isEmpty());
    }

    void testConnectionCheckFailures_data()
    {
        QTest::addColumn<QByteArray>("checkAnswer");
        QTest::addColumn<bool>("hidePing");
        QTest::addColumn<QString>("title");
        QTest::newRow("no connection") << QByteArray("check.example) unknown ;;") << false << "No Connection";
        QTest::newRow("not permitted")
            << QByteArray("check.example) echo 'ping: socket: Operation not permitted' >&2; exit 2 ;;") << false
            << "Ping Is Not Permitted";
        QTest::newRow("ping missing") << QByteArray() << true << "Ping Could Not Be Started";
        // The check ends a silent ping in seconds, whatever the scanner's own time-out.
        QTest::newRow("ping hangs") << QByteArray("check.example) sleep 60 ;;") << false << "No Connection";
    }

    void testConnectionCheckFailures()
    {
        QFETCH(QByteArray, checkAnswer);
        QFETCH(bool, hidePing);
        QFETCH(QString, title);
        FakePing ping(checkAnswer);
        if (hidePing)
            ping.hideAllPing();
        Run run({"up.example"});
        Globals::timeOutWait = 3600;
        new QTreeWidgetItem(run.window.boxStatus, {"kept.example", "Online"});
        QSignalSpy done(&run.window, &winTest::runFinished);

        // By hand: a beep and a message; the list and the flags stay as they were.
        const int beeps = UserMessages::beepCount();
        run.window.startScan();
        QTRY_VERIFY_WITH_TIMEOUT(!UserMessages::shown().isEmpty(), 10000);
        QCOMPARE(UserMessages::lastShown().title, title);
        QCOMPARE(UserMessages::beepCount(), beeps + 1);
        QCOMPARE(run.rows(), QStringList{"kept.example Online"});
        QCOMPARE(done.count(), 0);

        // From the countdown: no message; a reason other than the network goes to the log,
        // and the countdown starts again.
        UserMessages::clearShown();
        run.countEveryMinute();
        run.countdownRunsOut();
        QVERIFY(!run.window.tmrScan->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(run.window.tmrScan->isActive(), 10000);
        QVERIFY(UserMessages::shown().isEmpty());
        QCOMPARE(run.log.size(), title == QLatin1String("No Connection") ? 0 : 1);
        QVERIFY(!run.window.calledFromInterval);
    }

    void testStartsWhileTheConnectionIsCheckedMakeOneRun_data()
    {
        QTest::addColumn<bool>("countdownFirst"); // else the user's Scan
        QTest::addColumn<QString>("meanwhile");   // "scan", "countdown" or "close"
        QTest::addColumn<int>("alerts");
        QTest::newRow("Scan Again") << false << "scan" << 0;
        QTest::newRow("the countdown") << false << "countdown" << 0;
        QTest::newRow("Scan Again during the countdown's check") << true << "scan" << 0;
        // An interval scan runs while the window is hidden, its check included.
        QTest::newRow("Close during the countdown's check") << true << "close" << 1;
    }

    void testStartsWhileTheConnectionIsCheckedMakeOneRun()
    {
        // A second start while the check before a run pings joins it: one check, one run, and
        // that run is the user's when they asked for one (no alert). Close leaves the countdown's
        // check going.
        QFETCH(bool, countdownFirst);
        QFETCH(QString, meanwhile);
        QFETCH(int, alerts);
        FakePing ping("check.example) while [ ! -e \"$(dirname \"$0\")/go\" ]; do sleep 0.05; done; "
                      "online 192.0.2.9 ;;\n"
                      "down.example) lost 192.0.2.3 ;;\n");
        Run run({"down.example"});
        QSignalSpy alertsRaised(&run.window, &winTest::alertRaised);
        QSignalSpy done(&run.window, &winTest::runFinished);
        run.countEveryMinute();
        if (countdownFirst)
            run.countdownRunsOut();
        else
            run.window.startScan();
        QTRY_COMPARE(ping.calls().size(), 1);
        if (meanwhile == QLatin1String("scan"))
            run.window.btnScanA->click();
        else if (meanwhile == QLatin1String("countdown"))
            run.countdownRunsOut();
        else
            run.window.btnClose->click();
        QVERIFY(!run.window.isScanning());
        QFile(QDir(ping.dir()).filePath(QStringLiteral("go"))).open(QIODevice::WriteOnly);

        QVERIFY(done.wait(10000));
        QCOMPARE(run.rows(), QStringList{"down.example Offline"});
        QCOMPARE(ping.calls(), (QStringList{"-c 1 -- check.example", "-c 1 -- down.example"}));
        QCOMPARE(alertsRaised.count(), alerts);
        QCOMPARE(done.count(), 1);
    }

    void testClosingEndsTheUsersConnectionCheck_data()
    {
        QTest::addColumn<bool>("byEscape"); // else the Close button
        QTest::addColumn<bool>("countdownRanOut");
        QTest::newRow("Close") << false << false;
        QTest::newRow("Escape") << true << false;
        QTest::newRow("Close after the countdown ran out during the check") << false << true;
    }

    void testClosingEndsTheUsersConnectionCheck()
    {
        // The first check would fail once it is let go, which would say "No Connection" for a
        // scan the user closed; later checks pass.
        FakePing ping("check.example) d=\"$(dirname \"$0\")\"; if [ -e \"$d/first\" ]; then online 192.0.2.9; "
                      "else : > \"$d/first\"; while [ ! -e \"$d/go\" ]; do sleep 0.05; done; unknown; fi ;;\n"
                      "down.example) lost 192.0.2.3 ;;\n");
        QFETCH(bool, byEscape);
        QFETCH(bool, countdownRanOut);
        Run run({"down.example"});
        QSignalSpy done(&run.window, &winTest::runFinished);
        run.countEveryMinute();
        run.window.startScan();
        // Closed once the first check waits to be let go.
        QTRY_VERIFY(QFile::exists(QDir(ping.dir()).filePath(QStringLiteral("first"))));
        if (countdownRanOut)
            run.countdownRunsOut();
        if (byEscape)
            QTest::keyClick(&run.window, Qt::Key_Escape);
        else
            run.window.btnClose->click();
        QFile(QDir(ping.dir()).filePath(QStringLiteral("go"))).open(QIODevice::WriteOnly);

        // Nothing of the closed check is left to join: a new start checks again, and only its run comes.
        run.window.startScan();
        QVERIFY(done.wait(10000));
        QCOMPARE(ping.calls(), (QStringList{"-c 1 -- check.example", "-c 1 -- check.example", "-c 1 -- down.example"}));
        QCOMPARE(run.rows(), QStringList{"down.example Offline"});
        QVERIFY(UserMessages::shown().isEmpty());
        QCOMPARE(done.count(), 1);
        // The countdown goes on counting whether or not it had run out.
        QVERIFY(run.window.tmrScan->isActive());
    }

    void testIntervalRunAlertsOncePerRun()
    {
        FakePing ping("down.example) lost 192.0.2.3 ;;\n");
        Run run({"down.example", "other.example", "down.example"});
        QSignalSpy alerts(&run.window, &winTest::alertRaised);
        QSignalSpy nextScan(&run.window, &winTest::nextScanChanged);
        QSignalSpy done(&run.window, &winTest::runFinished);
        Globals::autoScan = true;
        Globals::autoScanMinutes = 1;
        run.window.setup();
        QVERIFY(run.window.tmrScan->isActive());
        for (int i = 0; i < 59; ++i)
            run.window.tmrScan_Action();
        QCOMPARE(run.window.lblNextScan->text(), QStringLiteral("in 0:00:01"));
        QCOMPARE(nextScan.last().first().toString(), QStringLiteral("in 0:00:01"));
        QCOMPARE(done.count(), 0);
        run.window.tmrScan_Action();
        QCOMPARE(nextScan.last().first().toString(), QStringLiteral("Now"));
        QVERIFY(done.wait(10000));
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(alerts.first().first().toString(), QStringLiteral("down.example, down.example"));
        // The countdown starts again from the full interval once the run is over.
        QVERIFY(run.window.tmrScan->isActive());
        run.window.tmrScan_Action();
        QCOMPARE(run.window.lblNextScan->text(), QStringLiteral("in 0:00:59"));

        // Scan Again right after it is the user's own scan: no alert.
        run.window.btnScanA->click();
        QTRY_COMPARE(done.count(), 2);
        QCOMPARE(alerts.count(), 1);
    }

    void testIntervalRunBegunBehindTheNoConnectionBoxStillAlerts()
    {
        // A scan by hand finds no connection; while its box is up the countdown runs out and the
        // interval run begins, the network back by then. The box closes before that run is over:
        // the run still alerts, and the countdown starts again once, when the run ends.
        FakePing ping("check.example) if [ -e \"$(dirname \"$0\")/back\" ]; then online 192.0.2.9; "
                      "else touch \"$(dirname \"$0\")/back\"; unknown; fi ;;\n"
                      "down.example) sleep 1; lost 192.0.2.3 ;;\n");
        Run run({"down.example"});
        QSignalSpy alerts(&run.window, &winTest::alertRaised);
        QSignalSpy done(&run.window, &winTest::runFinished);
        run.countEveryMinute();
        bool runningBehindTheBox = false;
        UserMessages::whileNextMessageOpen([&] {
            run.countdownRunsOut();
            runningBehindTheBox = QTest::qWaitFor([&] { return run.window.isScanning(); }, 10000);
        });
        run.window.startScan();
        QTRY_VERIFY(!UserMessages::shown().isEmpty());
        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("No Connection"));
        QVERIFY(runningBehindTheBox);
        QVERIFY(run.window.isScanning());
        QVERIFY(!run.window.tmrScan->isActive());

        QVERIFY(done.wait(10000));
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(alerts.first().first().toString(), QStringLiteral("down.example"));
        QVERIFY(run.window.tmrScan->isActive());
        run.window.tmrScan_Action();
        QCOMPARE(run.window.lblNextScan->text(), QStringLiteral("in 0:00:59"));
    }

    void testSettingsComeAndGoThroughTheControls()
    {
        Run run(QStringList{});
        Globals::autoScanTextCarrier = QStringLiteral("at&t");
        Globals::autoScanText = true;
        Globals::autoScanTextNumber = QStringLiteral("5551234");
        Globals::autoScanMinutes = 0;
        Globals::autoScan = true;
        run.window.setup();
        QCOMPARE(run.window.popCarrier->currentIndex(), 2);
        QCOMPARE(run.window.carrierName(), QStringLiteral("AT&T"));
        QVERIFY(run.window.btnScanInterval->isChecked());
        QVERIFY(!run.window.tmrScan->isActive());
        QVERIFY(run.window.fldText->isEnabled());
        QVERIFY(!run.window.fldEmail->isEnabled());
        // Loading wrote nothing back.
        QCOMPARE(Globals::autoScanTextCarrier, QStringLiteral("at&t"));

        // A library read that cleared the carrier must not leave the old one chosen.
        Globals::autoScanTextCarrier = QStringLiteral("Nobody Mobile");
        run.window.setup();
        QCOMPARE(run.window.popCarrier->currentIndex(), 0);

        run.window.popCarrier->setCurrentIndex(3);
        QCOMPARE(Globals::autoScanTextCarrier, QStringLiteral("Verizon"));
        run.window.fldMinutes->setText(QStringLiteral("1"));
        QCOMPARE(run.window.lblMinutes->text(), QStringLiteral("Minute"));
        QCOMPARE(Globals::autoScanMinutes, qint64(1));
        QVERIFY(run.window.tmrScan->isActive());
        run.window.fldMinutes->setText(QStringLiteral("1.5"));
        QCOMPARE(run.window.lblMinutes->text(), QStringLiteral("Minutes"));
        QCOMPARE(Globals::autoScanMinutes, qint64(1));

        // Close with less than a whole minute: interval scanning is off, not "on" without a countdown.
        run.window.fldMinutes->setText(QStringLiteral("0.5"));
        QVERIFY(!run.window.tmrScan->isActive());
        run.window.btnClose->click();
        QVERIFY(!Globals::autoScan);
        QVERIFY(!run.window.isVisible());
    }

    void testRealPingOnLoopback()
    {
        if (!(runToEnd(QStringLiteral("ping"), {"-c", "1", "-W", "2", "--", "127.0.0.1"}) == 0))
            QSKIP("this system does not let ping reach loopback");
        AppConfig::setConnectionHost(QStringLiteral("127.0.0.1"));
        Run run({"127.0.0.1", "127.0.0.2"});
        // 127.0.0.2 stands in for the resolver's redirect address: it answers, yet counts as down.
        run.window.redirectAddress = QStringLiteral("127.0.0.2");
        QVERIFY(run.scan());
        QCOMPARE(run.rows(), (QStringList{"127.0.0.1 Online", "127.0.0.2 Offline"}));
        QVERIFY(run.tip(1).contains(QStringLiteral("0% packet loss")));
    }

private:
    std::unique_ptr<TempHome> m_home;
};

QTEST_MAIN(TestScanRun)
#include "TestScanRun.moc"
