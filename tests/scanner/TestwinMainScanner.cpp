/*
 * Exercises the scanner as reached from the main window built by RunStart: the scan command, the
 * toolbar's Scan action, the scanner button with its menu and colours, and the scanner log window.
 * Each test gets a fresh TempHome, a FakePing whose canned answer marks only down.example as
 * losing packets, check.example as connection host, and a window listing up.example and
 * down.example. Starting a scan shows the scanner as a sheet, and the calls that start it return
 * only after it is closed. So the tests arm a QTimer that polls every 20 ms and clicks Close once
 * runFinished has fired, and check the status rows, scannerLog, the button's pixel colour and
 * saved settings afterwards.
 */
#include "support/FakePing.h"
#include "mainwindow/DomainListController.h"
#include "mainwindow/MainToolbar.h"
#include "mainwindow/TestwinMainRunFixture.h"
#include "platform/AppConfig.h"
#include "platform/Canvas.h"
#include "platform/CommandRouter.h"
#include "platform/ListBox.h"
#include "platform/KeyboardActivity.h"
#include "platform/UserMessages.h"
#include "scanner/winLog.h"
#include "scanner/winTest.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

// The scanner as the main window offers it: the Domain menu's scan command, the scanner button
// in the toolbar with its colours and menu, and the scanner log window.
class TestwinMainScanner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TempHome>();
        // The canned answer names only down.example with a loss, so a run must report up.example
        // Online and down.example Offline.
        m_ping = std::make_unique<FakePing>("down.example) lost 192.0.2.7 ;;\n");
        // The connection check pings this host before scanning; one data row below replaces the
        // answer for it.
        AppConfig::setConnectionHost(QStringLiteral("check.example"));
        UserMessages::clearShown();
        m_window = m_start.open();
        addDomain(m_window, QStringLiteral("up.example"));
        addDomain(m_window, QStringLiteral("down.example"));
        m_window->domainList()->refilter();
        QVERIFY(m_window->scanner());
    }

    void cleanup()
    {
        // The window goes before the fake ping and the temporary home, so it is gone before its
        // environment is taken down.
        delete m_window;
        m_ping.reset();
        m_home.reset();
    }

    void testScanCommandShowsTheRealScanner()
    {
        winTest* scanner = m_window->scanner();
        // The spy counts runFinished, so the timer closes the sheet only after a run has ended,
        // not as soon as it shows.
        QSignalSpy done(scanner, &winTest::runFinished);
        bool shown = false;
        // The scanner is a sheet of the main window: close it once its run is over.
        auto* closer = new QTimer(scanner);
        // This runs while the dispatch call below is still inside the scanner sheet; shown records
        // that the sheet was seen finished and closed.
        connect(closer, &QTimer::timeout, scanner, [&] {
            if (scanner->isVisible() && done.count() > 0) {
                shown = true;
                scanner->btnClose->click();
            }
        });
        closer->start(20);
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QVERIFY(CommandRouter::dispatch(QStringLiteral("fileScanDomains")));
        // Once dispatch returns the timer is deleted, so it cannot close anything later in the
        // test.
        delete closer;
        QVERIFY(shown);
        QStringList rows;
        // Each row becomes "name status"; the order of the rows is not relied on, so contains is
        // used.
        for (int i = 0; i < scanner->boxStatus->topLevelItemCount(); ++i)
            rows << scanner->boxStatus->topLevelItem(i)->text(0) + " " + scanner->boxStatus->topLevelItem(i)->text(1);
        QCOMPARE(rows.size(), 2);
        QVERIFY(rows.contains(QStringLiteral("up.example Online")));
        QVERIFY(rows.contains(QStringLiteral("down.example Offline")));
        // Only the offline domain produces a log entry, holding the domain, Offline and the ping
        // detail.
        QCOMPARE(m_window->scannerLog.size(), 1);
        QVERIFY(m_window->scannerLog.first().contains(QStringLiteral("down.example Offline: ")));
    }

    void testToolbarItemNamesTheGroup()
    {
        winTest* scanner = m_window->scanner();
        QSignalSpy done(scanner, &winTest::runFinished);
        QTimer closer;
        connect(&closer, &QTimer::timeout, scanner, [&] {
            if (scanner->isVisible() && done.count() > 0)
                scanner->btnClose->click();
        });
        closer.start(20);
        {
            // The UserRequest lives for this block only, marking the toolbar action as the user's
            // own click.
            const KeyboardActivity::UserRequest clicked; // the user's click on Scan
            m_window->ToolbarAction(QStringLiteral("Scan"));
        }
        QCOMPARE(done.count(), 1);
        // A scan from the toolbar names its group, Domain Library, in the status list's header.
        QCOMPARE(scanner->boxStatus->headerItem()->text(0), QStringLiteral("Domain Library"));
        QCOMPARE(scanner->boxStatus->topLevelItemCount(), 2);
    }

    // "ping missing" gives an empty answer with ping hidden, which must bring up the
    // could-not-start message; "no connection" answers the check host with unknown, which must
    // bring up No Connection.
    void testConnectionMessageOpensWithinTheMainWindow_data()
    {
        QTest::addColumn<QByteArray>("checkAnswer");
        QTest::addColumn<bool>("hidePing");
        QTest::addColumn<QString>("title");
        QTest::newRow("ping missing") << QByteArray() << true << "Ping Could Not Be Started";
        QTest::newRow("no connection") << QByteArray("check.example) unknown ;;\n") << false << "No Connection";
    }

    void testConnectionMessageOpensWithinTheMainWindow()
    {
        // The scanner's sheet is shown while the connection is checked; the message that
        // answers the user's Scan opens over it, within the main window, never at the screen's
        // corner.
        QFETCH(QByteArray, checkAnswer);
        QFETCH(bool, hidePing);
        QFETCH(QString, title);
        // The old fake is destroyed before the replacement is made, so only one FakePing exists at
        // a time.
        m_ping.reset();
        m_ping = std::make_unique<FakePing>(checkAnswer);
        if (hidePing)
            m_ping->hideAllPing();
        winTest* scanner = m_window->scanner();
        QVERIFY(!scanner->isVisible());
        m_window->move(300, 250); // away from the screen's corner, where a lost box would open
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        const bool wasTestMode = UserMessages::testMode();
        // With test mode off a real QMessageBox opens; the earlier mode is restored once the Scan
        // action returns.
        UserMessages::setTestMode(false);
        QString shownTitle;
        QPointer<QWidget> over;
        QRect frame;
        QTimer closer;
        connect(&closer, &QTimer::timeout, scanner, [&] {
            // First the modal box is recorded and dismissed; only after a title was seen does the
            // timer close the scanner sheet, ending the Scan action.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shownTitle = box->text();
                over = box->parentWidget();
                frame = box->frameGeometry();
                box->done(0);
            } else if (scanner->isVisible() && !shownTitle.isEmpty()) {
                scanner->btnClose->click();
            }
        });
        closer.start(20);
        {
            const KeyboardActivity::UserRequest clicked; // the user's click on Scan
            m_window->ToolbarAction(QStringLiteral("Scan"));
        }
        UserMessages::setTestMode(wasTestMode);
        QCOMPARE(shownTitle, title);
        // The box's centre must lie inside the main window's frame, which was moved away from the
        // screen's corner so a box opened there would fail.
        QVERIFY2(m_window->frameGeometry().contains(frame.center()),
                 qPrintable(QStringLiteral("box at %1,%2").arg(frame.x()).arg(frame.y())));
        // The box's parent must sit in the scanner sheet's window, so the message opens over the
        // sheet.
        QCOMPARE(over ? over->window() : nullptr, static_cast<QWidget*>(scanner));
    }

    void testButtonMenuAndLog()
    {
        Canvas* button = m_window->cnvAutoscanButton();
        // One pixel of a fresh grab, as a colour name; each button state is compared against a
        // fixed value below.
        const auto fill = [button] { return button->grab().toImage().pixelColor(4, 11).name(); };
        Globals::autoScan = false;
        Globals::autoScanMinutes = 0;
        QCOMPARE(fill(), QStringLiteral("#52616d"));

        // The menu under the button lists what the state allows.
        QStringList offered;
        // The press opens the popup and only returns once it is closed, so a one-shot timer reads
        // the actions and closes the menu from inside that call.
        QTimer::singleShot(100, m_window, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : menu->actions())
                    offered << a->text();
                menu->close();
            }
        });
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 10));
        QCOMPARE(offered,
                 (QStringList{"Monitor Domains for Uptime", "Turn Autoscanner On", "", "Edit Autoscanner Settings",
                              "Scanner Log"}));
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 10));

        // On with no interval stored: ten minutes, counting.
        m_window->scannerMenuChoice(QStringLiteral("Turn Autoscanner On"));
        winTest* scanner = m_window->scanner();
        QVERIFY(Globals::autoScan);
        QCOMPARE(Globals::autoScanMinutes, qint64(10));
        QCOMPARE(scanner->fldMinutes->text(), QStringLiteral("10"));
        QVERIFY(scanner->btnScanInterval->isChecked() && scanner->tmrScan->isActive());
        // The press left the pointer over the button; the exit call redraws it without hover
        // before its colour is sampled.
        m_window->cnvAutoscanButton_MouseExit();
        QCOMPARE(fill(), QStringLiteral("#235ca2"));

        // An outage in the log turns it red until the log is cleared.
        m_window->scannerLog << QStringLiteral("- 1/2/26 @ 10:00:00  down.example Offline: lost");
        QCOMPARE(fill(), QStringLiteral("#5a0000"));
        m_window->scannerMenuChoice(QStringLiteral("Scanner Log"));
        auto* log = m_window->findChild<winLog*>();
        QVERIFY(log && log->isVisible());
        QCOMPARE(log->fldLog->toPlainText(), m_window->scannerLog.first());
        // The queued Cancel keeps the log; the queued Clear Log then empties it, shows
        // winLog::EmptyText and restores the button's colour.
        UserMessages::queueAnswer(QStringLiteral("Cancel"));
        log->PushButton2->click();
        QCOMPARE(m_window->scannerLog.size(), 1);
        UserMessages::queueAnswer(QStringLiteral("Clear Log"));
        log->PushButton2->click();
        QVERIFY(m_window->scannerLog.isEmpty());
        QCOMPARE(log->fldLog->toPlainText(), winLog::EmptyText);
        QCOMPARE(fill(), QStringLiteral("#235ca2"));
        // Nothing left to clear: no question.
        const int asked = UserMessages::shown().size();
        log->PushButton2->click();
        QCOMPARE(UserMessages::shown().size(), asked);
        log->PushButton1->click();
        // QTRY because the closed log window is deleted later, not at once.
        QTRY_VERIFY(!m_window->findChild<winLog*>());

        // Turning it off stops tmrScan and brings the button back to its starting colour.
        m_window->scannerMenuChoice(QStringLiteral("Turn Autoscanner Off"));
        QVERIFY(!Globals::autoScan);
        QVERIFY(!scanner->tmrScan->isActive());
        QCOMPARE(fill(), QStringLiteral("#52616d"));
    }

    // The password holds | and [MAIL], which must survive a save and reload intact, yet its text
    // must not appear in the library file's bytes.
    void testSettingsReachTheLibraryFile()
    {
        winTest* scanner = m_window->scanner();
        Globals::alertMailHost = QStringLiteral("smtp.example.com");
        Globals::alertMailPort = 587;
        Globals::alertMailStartTls = true;
        Globals::alertMailUser = QStringLiteral("me@example.com");
        Globals::alertMailPassword = QStringLiteral("s3cret|[MAIL]pass");
        scanner->setup();
        scanner->btnEmail->setChecked(true);
        scanner->fldEmail->setText(QStringLiteral("me@example.com"));
        QVERIFY(m_window->run().saveLibraryNow(nullptr));
        QVERIFY(!fileBytes(Paths::libraryFile()).contains("s3cret"));
        // Deleting the window and opening a new one from the same RunStart reloads the settings
        // from what was saved.
        delete m_window;
        m_window = m_start.open();
        QCOMPARE(Globals::alertMailHost, QStringLiteral("smtp.example.com"));
        QCOMPARE(Globals::alertMailPort, qint64(587));
        QVERIFY(Globals::alertMailStartTls);
        QCOMPARE(Globals::alertMailPassword, QStringLiteral("s3cret|[MAIL]pass"));
        QVERIFY(m_window->scanner()->btnEmail->isChecked());
        QCOMPARE(m_window->scanner()->fldEmail->text(), QStringLiteral("me@example.com"));
    }

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakePing> m_ping;
    RunStart m_start;
    winMain* m_window = nullptr;
};

QTEST_MAIN(TestwinMainScanner)
#include "TestwinMainScanner.moc"
