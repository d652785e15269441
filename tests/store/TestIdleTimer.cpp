/*
 * Tests IdleTimer against a FakeClock, so time moves only when a case advances it and idleness is
 * judged only when the case calls check(). The timing cases arm a period in milliseconds, move the
 * clock, poll, and count becameIdle signals with a QSignalSpy. The other cases write the
 * access-lock settings into Globals through setLock and check which period armAfterLibraryRead and
 * applyPreferences choose. init resets Globals before every case, so one case's settings never
 * reach the next.
 */
#include "store/Globals.h"
#include "store/IdleTimer.h"
#include "support/FakeClock.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <QWindow>

using namespace std::chrono_literals;

// The idle lock must fire after exactly the chosen time without a key or mouse movement, and only
// while the access lock and re-login are on.
class TestIdleTimer : public QObject
{
    Q_OBJECT

private:
    // Writes the three process-wide settings that armAfterLibraryRead and applyPreferences are
    // checked against; the interval is given in its text form, such as "10 Minutes".
    void setLock(bool restrict, bool reLogin, const QString& interval)
    {
        Globals::restrictAccess = restrict;
        Globals::requireReLogin = reLogin;
        Globals::reLoginInterval = interval;
    }

private Q_SLOTS:
    void init() { Globals::resetToStartValues(); }

    void testBecomesIdleAfterThePeriodOnce()
    {
        FakeClock clock;
        IdleTimer timer;
        QSignalSpy idle(&timer, &IdleTimer::becameIdle);
        // 5 × 60 × 1000 = 300000 ms, the same span as 5min below, so advancing by 5min − 1ms
        // leaves the timer exactly one millisecond short.
        timer.arm(5 * 60 * 1000);
        clock.advance(5min - 1ms);
        timer.check();
        QCOMPARE(idle.count(), 0);
        clock.advance(1ms);
        timer.check();
        QCOMPARE(idle.count(), 1);
        // Polling again at once does not report twice; another whole period does.
        timer.check();
        QCOMPARE(idle.count(), 1);
        // A further whole period after the first report gives a second one, so reporting restarts
        // the count instead of stopping the timer, as isArmed then confirms.
        clock.advance(5min);
        timer.check();
        QCOMPARE(idle.count(), 2);
        QVERIFY(timer.isArmed());
    }

    void testUseRestartsOnlyWhileArmed_data()
    {
        QTest::addColumn<QString>("use");
        QTest::newRow("mouse over the window") << QStringLiteral("mouse");
        QTest::newRow("key in the window") << QStringLiteral("key");
        QTest::newRow("key in another window") << QStringLiteral("key elsewhere");
    }

    void testUseRestartsOnlyWhileArmed()
    {
        QFETCH(QString, use);
        FakeClock clock;
        QWidget widget;
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QWindow* window = widget.windowHandle(); // sees movement without mouse tracking
        QWidget other; // a sheet or dialog of the program's: its keys count, its mouse does not
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        IdleTimer timer;
        timer.watchMouseOver(window);
        QSignalSpy idle(&timer, &IdleTimer::becameIdle);
        const auto useNow = [&] {
            if (use == QLatin1String("mouse")) {
                QMouseEvent move(
                    QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(window, &move);
            } else {
                QTest::keyClick(use == QLatin1String("key") ? &widget : &other, Qt::Key_A);
            }
        };

        timer.arm(60000);
        // Five rounds of 50 s make 250 s, more than four periods, yet no two uses are a whole
        // period apart, so no check ever finds 60 s without use.
        for (int i = 0; i < 5; ++i) {
            clock.advance(50s);
            useNow();
            timer.check();
        }
        QCOMPARE(idle.count(), 0); // used more often than the period holds the lock off

        // A whole period after the last use.
        clock.advance(60s - 1ms);
        // Counted from the last use at 250 s, 60 s − 1 ms is still short of the period; the next
        // millisecond reaches it.
        timer.check();
        QCOMPARE(idle.count(), 0);
        clock.advance(1ms);
        timer.check();
        QCOMPARE(idle.count(), 1);

        // Stopped, it stays off, and use does not start it.
        timer.stop();
        // After stop, one use and two hours of time bring no signal: use does not re-arm a stopped
        // timer.
        useNow();
        clock.advance(2h);
        timer.check();
        QCOMPARE(idle.count(), 1);
        QVERIFY(!timer.isArmed());
    }

    void testClockGoingBackDoesNotHoldTheLockOff()
    {
        FakeClock clock;
        IdleTimer timer;
        QSignalSpy idle(&timer, &IdleTimer::becameIdle);
        timer.arm(60000);
        // After the clock jumps back three hours and a check, one period from the jump is enough;
        // an idle time taken as now minus the earlier reading would stay negative for three hours
        // and hold the lock off.
        clock.advance(-3h);
        timer.check();
        clock.advance(60s);
        timer.check();
        QCOMPARE(idle.count(), 1);
    }

    void testArmAfterLibraryRead_data()
    {
        QTest::addColumn<bool>("restrict");
        QTest::addColumn<bool>("reLogin");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<bool>("armed");
        QTest::addColumn<int>("periodMs");
        // The period is the text's number times its unit, whatever the unit's case: 10 × 60000 =
        // 600000, 3 × 3600000 = 10800000, and the singular "1 minute" gives 60000. With the lock
        // or re-login off, or an interval that is not understood, the timer stays unarmed and
        // periodMs is not compared.
        QTest::newRow("both on") << true << true << "10 Minutes" << true << 600000;
        QTest::newRow("case ignored") << true << true << "3 HOURS" << true << 10800000;
        QTest::newRow("shortest") << true << true << "1 minute" << true << 60000;
        QTest::newRow("lock off") << false << true << "10 Minutes" << false << 0;
        QTest::newRow("re-login off") << true << false << "10 Minutes" << false << 0;
        QTest::newRow("unknown interval") << true << true << "forever" << false << 0;
    }

    void testArmAfterLibraryRead()
    {
        QFETCH(bool, restrict);
        QFETCH(bool, reLogin);
        QFETCH(QString, interval);
        QFETCH(bool, armed);
        QFETCH(int, periodMs);
        FakeClock clock;
        IdleTimer timer;
        setLock(restrict, reLogin, interval);
        QCOMPARE(timer.armAfterLibraryRead(), armed);
        QCOMPARE(timer.isArmed(), armed);
        if (armed)
            QCOMPARE(timer.periodMs(), periodMs);
    }

    // With both settings now off, armAfterLibraryRead returns false yet leaves a timer that was
    // already armed running with its 60000 ms period.
    void testLibraryReadLeavesARunningTimerAlone()
    {
        FakeClock clock;
        IdleTimer timer;
        timer.arm(60000);
        setLock(false, false, QString());
        QVERIFY(!timer.armAfterLibraryRead());
        QVERIFY(timer.isArmed());
        QCOMPARE(timer.periodMs(), 60000);
    }

    // Unlike armAfterLibraryRead, applyPreferences arms whenever both switches are on, even for an
    // interval it does not understand: a fresh timer then gets 1800000 ms and a timer already at
    // 60000 ms keeps it. Turning re-login off disarms it.
    void testApplyPreferences()
    {
        FakeClock clock;
        IdleTimer timer;
        QSignalSpy idle(&timer, &IdleTimer::becameIdle);

        // An unknown interval never leaves the timer firing every second.
        setLock(true, true, QStringLiteral("bogus"));
        timer.applyPreferences();
        QVERIFY(timer.isArmed());
        QCOMPARE(timer.periodMs(), 1800000);

        setLock(true, true, QStringLiteral("1 minute"));
        timer.applyPreferences();
        QCOMPARE(timer.periodMs(), 60000);
        setLock(true, true, QStringLiteral("bogus"));
        timer.applyPreferences();
        QCOMPARE(timer.periodMs(), 60000);

        setLock(true, false, QStringLiteral("1 Minute"));
        timer.applyPreferences();
        QVERIFY(!timer.isArmed());
        clock.advance(1h);
        timer.check();
        QCOMPARE(idle.count(), 0);
    }
};

// QTEST_MAIN builds a full application object, which the widgets and windows of the use test need.
QTEST_MAIN(TestIdleTimer)
#include "TestIdleTimer.moc"
