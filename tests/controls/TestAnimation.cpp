/*
 * Drives the AKCore animation scheduler with a clock advanced by hand: init swaps in a clock
 * reading m_now and turns off the automatic timer, tick adds 10 ms and runs one scheduler pass,
 * and cleanup cancels leftover tasks and restores the real clock and timer. RecordingTask logs its
 * start, frame and final calls, so the tests can see when the scheduler starts, draws and finishes
 * tasks, how tasks for one item queue or conflict, and when the timer starts and stops. The
 * AKMoveTask tests check rectangle rounding, overshoot and exact landing, and the last test runs
 * against the real clock.
 */
#include "controls/AKCore.h"
#include "controls/AKMoveTask.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

// A task that records what the scheduler does with it.
class RecordingTask : public AKTask
{
public:
    // lengthMicros is compared with RunTime in HasCompleted, so the task finishes on the first
    // tick at which its run time reaches that many microseconds; a length of 0 completes on the
    // tick that starts it.
    explicit RecordingTask(QObject* item, double lengthMicros) : m_length(lengthMicros) { setItem(item); }

    bool HasCompleted() override { return RunTime() >= m_length; }
    QStringList log;

protected:
    void Started() override { log << QStringLiteral("start"); }
    void PerformFrame(bool finalFrame) override { log << (finalFrame ? QStringLiteral("final") : QStringLiteral("frame")); }

private:
    double m_length;
};

class TestAnimation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testFramesEveryFourthTickAndFinal();
    void testSecondTaskForItemWaits();
    void testConflictActions();
    void testCancelAndTimerLifetime();
    void testIdentifiersAndComparison();
    void testItemMustBeSet();
    void testMoveTaskRounding();
    void testMoveCompletesOnTargetWithOvershoot();
    void testUnknownCurveRunsLinear();
    void testLiveAnimationLandsOnTarget();

private:
    void tick(int count = 1);
    // Fake time in microseconds, reset by init; each tick adds 10000.
    double m_now = 1.0e9;
};

void TestAnimation::init()
{
    m_now = 1.0e9;
    // With the automatic timer off and the clock reading m_now, time moves and frames run only
    // when tick is called.
    AKCore::setAutoTimer(false);
    AKCore::setClock([this] { return m_now; });
}

void TestAnimation::cleanup()
{
    // Every task still queued is cancelled before Stop so that no task carries over into the next
    // test.
    while (!AKCore::Tasks().isEmpty())
        AKCore::Cancel(AKCore::Tasks().first());
    AKCore::Stop();
    AKCore::setClock(nullptr);
    AKCore::setAutoTimer(true);
}

void TestAnimation::tick(int count)
{
    for (int i = 0; i < count; ++i)
    {
        m_now += 10000; // 10 ms
        AKCore::tick();
    }
}

void TestAnimation::testFramesEveryFourthTickAndFinal()
{
    // 31250 microseconds is 1/32 s. The first tick starts the task and draws; three ticks later
    // only 30000 microseconds have passed, below the period, so nothing is drawn; the fifth tick
    // is 40000 on and draws.
    QCOMPARE(AKCore::FramePeriod(), 31250.0);
    QObject item;
    auto task = std::make_shared<RecordingTask>(&item, 100000);
    AKCore::Run(task);
    QVERIFY(AKCore::timerRunning());
    tick();
    QCOMPARE(task->log, (QStringList{"start", "frame"}));
    tick(3);
    QCOMPARE(task->log.count(QStringLiteral("frame")), 1); // 30 ms: less than a frame period
    tick();
    QCOMPARE(task->log.count(QStringLiteral("frame")), 2); // 40 ms after the first
    // Eleven ticks bring the run time to the 100000 microsecond length, so the last entry is
    // "final", the list empties and the timer stops.
    tick(6);
    QCOMPARE(task->log.last(), QStringLiteral("final"));
    QVERIFY(AKCore::Tasks().isEmpty());
    QVERIFY(!AKCore::timerRunning());
}

void TestAnimation::testSecondTaskForItemWaits()
{
    QObject item;
    auto first = std::make_shared<RecordingTask>(&item, 0);
    auto second = std::make_shared<RecordingTask>(&item, 0);
    auto third = std::make_shared<RecordingTask>(&item, 0);
    AKCore::Run(first);
    AKCore::Run(second);
    AKCore::Run(third);
    // Only the first task for an item is in Tasks; later ones for the same item chain through
    // NextTask, with third appended after second rather than after first.
    QCOMPARE(AKCore::Tasks().size(), 1);
    QCOMPARE(first->NextTask(), AKTaskPtr(second));
    QCOMPARE(second->NextTask(), AKTaskPtr(third)); // queued at the end
    // A length-0 task starts, draws and finishes on one tick, and the next task in the chain
    // starts on the following tick.
    tick();
    QCOMPARE(first->log, (QStringList{"start", "frame", "final"}));
    QVERIFY(second->log.isEmpty());
    tick();
    QCOMPARE(second->log, (QStringList{"start", "frame", "final"}));
    tick();
    QCOMPARE(third->log.last(), QStringLiteral("final"));
}

void TestAnimation::testConflictActions()
{
    QObject item;
    auto running = std::make_shared<RecordingTask>(&item, 1e9);
    // The action set on the task already running decides: 1 makes a newcomer for the same item
    // replace it without a final frame, and 2 lets the newcomer run beside it.
    running->ConflictResolutionAction = 1;
    AKCore::Run(running);
    tick();
    auto replacing = std::make_shared<RecordingTask>(&item, 1e9);
    AKCore::Run(replacing);
    QCOMPARE(AKCore::Tasks().size(), 1);
    QCOMPARE(AKCore::Tasks().first(), AKTaskPtr(replacing));
    QVERIFY(!running->log.contains(QStringLiteral("final")));

    replacing->ConflictResolutionAction = 2;
    auto beside = std::make_shared<RecordingTask>(&item, 1e9);
    AKCore::Run(beside);
    QCOMPARE(AKCore::Tasks().size(), 2);
    tick();
    QVERIFY(beside->log.contains(QStringLiteral("frame")));
}

void TestAnimation::testCancelAndTimerLifetime()
{
    QObject item;
    auto task = std::make_shared<RecordingTask>(&item, 1e9);
    AKCore::Run(task);
    auto stranger = std::make_shared<RecordingTask>(&item, 1e9);
    AKCore::Cancel(stranger); // not in the list: nothing changes
    QCOMPARE(AKCore::Tasks().size(), 1);
    AKCore::Cancel(task);
    QVERIFY(AKCore::Tasks().isEmpty());
    QVERIFY(AKCore::timerRunning()); // until the next tick
    tick();
    QVERIFY(!AKCore::timerRunning());
    // Running a new task restarts the stopped timer.
    AKCore::Run(std::make_shared<RecordingTask>(&item, 0));
    QVERIFY(AKCore::timerRunning());
}

void TestAnimation::testIdentifiersAndComparison()
{
    QObject item;
    RecordingTask a(&item, 0);
    RecordingTask b(&item, 0);
    for (const RecordingTask* t : {&a, &b})
        QVERIFY(t->UniqueID() >= 10000000 && t->UniqueID() <= 19999999);
    // Operator_Compare returns 1 for null, 0 for the same task and -1 for any other task in either
    // order, so it tells identity and gives no ordering.
    QCOMPARE(a.Operator_Compare(nullptr), 1);
    QCOMPARE(a.Operator_Compare(&a), 0);
    QCOMPARE(a.Operator_Compare(&b), -1);
    QCOMPARE(b.Operator_Compare(&a), -1);
}

void TestAnimation::testItemMustBeSet()
{
    QObject item;
    RecordingTask task(&item, 0);
    // A rejected setItem leaves the existing item in place.
    QVERIFY_THROWS_EXCEPTION(AKUnsupportedOperation, task.setItem(nullptr));
    QCOMPARE(task.Item(), &item);
    // Animate with a null control throws before anything is queued.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, AKCore::Animate(nullptr, QRect(), 0.3, 26));
    QVERIFY(AKCore::Tasks().isEmpty());

    // An item that goes away: no more frames, the task still ends.
    auto* gone = new QObject;
    auto orphan = std::make_shared<RecordingTask>(gone, 20000);
    AKCore::Run(orphan);
    tick();
    delete gone;
    // Once the item is deleted the next ticks draw nothing, not even a final frame, yet the task
    // leaves Tasks once its 20000 microseconds have run.
    tick(3);
    QCOMPARE(orphan->log, (QStringList{"start", "frame"}));
    QVERIFY(AKCore::Tasks().isEmpty());
}

void TestAnimation::testMoveTaskRounding()
{
    // A few microseconds in: a growing Left stays, a shrinking Top shows one less, a growing
    // Width one more, a shrinking Height stays.
    const QRect start(100, 100, 50, 50);
    const QRect delta(100, -20, 30, -10);
    // The results match flooring the position and ceiling the size: top floor(100 - e) = 99, left
    // floor(100 + e) = 100, width ceil(50 + e) = 51, height ceil(50 - e) = 50.
    const QRect frame = AKMoveTask::frameRect(start, delta, 0.000005, 0.3, 26);
    QCOMPARE(frame.left(), 100);
    QCOMPARE(frame.top(), 99);
    QCOMPARE(frame.width(), 51);
    QCOMPARE(frame.height(), 50);
}

void TestAnimation::testMoveCompletesOnTargetWithOvershoot()
{
    QWidget parent;
    auto* control = new QWidget(&parent);
    control->setGeometry(100, 20, 40, 30);
    // Curve 26 over 0.3 s overshoots: x passes 200 by at most 10 pixels before settling, while y
    // and width never change.
    AKCore::Animate(control, QRect(200, 20, 40, 30), 0.3, 26);
    int peak = 0;
    auto task = std::static_pointer_cast<AKMoveTask>(AKCore::Tasks().first());
    QVERIFY(!AKCore::Tasks().isEmpty());
    while (!AKCore::Tasks().isEmpty())
    {
        tick();
        peak = std::max(peak, control->x());
        QCOMPARE(control->y(), 20);
        QCOMPARE(control->width(), 40);
    }
    QVERIFY(peak > 200 && peak <= 210);
    // Whatever the overshoot, the last frame puts the control exactly on the target.
    QCOMPARE(control->geometry(), QRect(200, 20, 40, 30));

    // Completion is measured in microseconds: 299,999 is not yet, 300,000 is.
    AKMoveTask move(control, QRect(0, 0, 1, 1), 0.3, 0);
    // Start takes the current m_now as the start time, so the added microseconds are the run time.
    move.Start();
    m_now += 299999;
    QVERIFY(!move.HasCompleted());
    m_now += 1;
    QVERIFY(move.HasCompleted());
}

void TestAnimation::testUnknownCurveRunsLinear()
{
    QWidget parent;
    auto* control = new QWidget(&parent);
    control->setGeometry(0, 0, 10, 10);
    // Curve 99 is unknown and runs linear over 0.1 s: after five ticks of 10 ms, x lies strictly
    // between the ends, and the fifteen ticks in all pass the 100000 microsecond length, so x
    // lands on 100.
    AKCore::Animate(control, QRect(100, 0, 10, 10), 0.1, 99);
    tick(5); // half way
    QVERIFY(control->x() > 0 && control->x() < 100);
    QCOMPARE(control->width(), 10); // never collapsed to (0, 0, 0, 0)
    tick(10);
    QCOMPARE(control->x(), 100);
}

void TestAnimation::testLiveAnimationLandsOnTarget()
{
    // With the real clock and automatic timer back, the QTRY_ macros process events until the 50
    // ms animation lands and the timer stops itself, or until their default timeout.
    AKCore::setClock(nullptr);
    AKCore::setAutoTimer(true);
    QWidget parent;
    auto* control = new QWidget(&parent);
    control->setGeometry(0, 0, 18, 16);
    AKCore::Animate(control, QRect(50, 10, 18, 16), 0.05, 26);
    QTRY_COMPARE(control->geometry(), QRect(50, 10, 18, 16));
    QTRY_VERIFY(!AKCore::timerRunning());
}

QTEST_MAIN(TestAnimation)
#include "TestAnimation.moc"
