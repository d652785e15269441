/*
 * Checks ModeTimer's modes through its fired signal: Single fires once after the period and then
 * reports Off, Multiple repeats until set to Off, and reset leaves an Off timer off. Each test
 * sets the period before the mode, since setting the mode is what starts firing.
 */
#include "platform/ModeTimer.h"

#include <QSignalSpy>
#include <QTest>

// Timer modes: a single timer fires once and then reads as off; a multiple one keeps firing;
// reset never starts a stopped one.
class TestModeTimer : public QObject
{
    Q_OBJECT

private slots:
    void testSingleFiresOnceThenReadsOff();
    void testMultipleKeepsFiring();
    void testResetNeverStartsAnOffTimer();
};

void TestModeTimer::testSingleFiresOnceThenReadsOff()
{
    ModeTimer timer;
    timer.setPeriod(20);
    QCOMPARE(timer.mode(), int(ModeTimer::Off));
    QSignalSpy fired(&timer, &ModeTimer::fired);
    timer.setMode(ModeTimer::Single);
    QCOMPARE(timer.mode(), int(ModeTimer::Single));
    // Up to 2000 ms for a 20 ms period, leaving room for a slow machine.
    QVERIFY(fired.wait(2000));
    QCOMPARE(timer.mode(), int(ModeTimer::Off));
    // A further 100 ms, five periods, with no second firing.
    QVERIFY(!fired.wait(100));
    QCOMPARE(fired.count(), 1);
}

void TestModeTimer::testMultipleKeepsFiring()
{
    ModeTimer timer;
    timer.setPeriod(10);
    QSignalSpy fired(&timer, &ModeTimer::fired);
    timer.setMode(ModeTimer::Multiple);
    QTRY_VERIFY(fired.count() >= 3);
    QCOMPARE(timer.mode(), int(ModeTimer::Multiple));
    timer.setMode(ModeTimer::Off);
    const int count = int(fired.count());
    // 60 ms is six periods; no new firing proves Off stopped it.
    QVERIFY(!fired.wait(60));
    QCOMPARE(fired.count(), count);
}

void TestModeTimer::testResetNeverStartsAnOffTimer()
{
    ModeTimer timer;
    timer.setPeriod(10);
    timer.reset();
    QCOMPARE(timer.mode(), int(ModeTimer::Off));
}

QTEST_GUILESS_MAIN(TestModeTimer)
#include "TestModeTimer.moc"
