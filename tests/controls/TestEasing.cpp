/*
 * Checks AKEasing's curves through getEaseValue(curve, time, begin, change, duration). It tests
 * values at chosen times and the begin and end values of every curve for two durations. It also
 * covers out-of-range curve numbers, elastic curves with no change, Back curves with zero
 * overshoot, and in-circ past its end. The expected doubles include the small rounding residues
 * that curves 25 and 26 leave at one end.
 */
#include "controls/AKEasing.h"

#include <QTest>

#include <cmath>

class TestEasing : public QObject
{
    Q_OBJECT

private slots:
    void testKnownValues_data();
    void testKnownValues();
    void testEndpoints_data();
    void testEndpoints();
    void testOutOfRangeCurveIsZero();
    void testBackWithoutOvershootIsCubic();
    void testInCircPastEndIsNaN();
};

void TestEasing::testKnownValues_data()
{
    QTest::addColumn<int>("curve");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("expected");
    QTest::newRow("linear half") << 0 << 0.5 << 0.5;
    QTest::newRow("outBack half") << 26 << 0.5 << 1.0876975;
    QTest::newRow("inBack half") << 25 << 0.5 << -0.08769750000000004;
    QTest::newRow("outBounce half") << 29 << 0.5 << 0.765625;
    QTest::newRow("outElastic tenth") << 23 << 0.1 << 1.25;
    QTest::newRow("inOutExpo middle") << 18 << 0.5 << 0.5;
    QTest::newRow("inQuad half") << 1 << 0.5 << 0.25;
    QTest::newRow("outQuad half") << 2 << 0.5 << 0.75;
    QTest::newRow("inOutCubic quarter") << 6 << 0.25 << 0.0625;
}

void TestEasing::testKnownValues()
{
    QFETCH(int, curve);
    QFETCH(double, t);
    QFETCH(double, expected);
    // Exact: the formulas keep the published evaluation order.
    QCOMPARE(AKEasing::getEaseValue(curve, t, 0, 1, 1), expected);
}

void TestEasing::testEndpoints_data()
{
    QTest::addColumn<int>("curve");
    QTest::addColumn<double>("d");
    for (int curve = 0; curve < AKEasing::CurveCount; ++curve)
    {
        QTest::addRow("curve %d d 1", curve) << curve << 1.0;
        QTest::addRow("curve %d d 0.3", curve) << curve << 0.3;
    }
}

// At time 0 every curve must give the begin value, 10, and at time d it must give begin plus
// change, 110. Both durations must hold. The two Back curves keep a residue: curve 26 at its start
// and curve 25 at its end.
void TestEasing::testEndpoints()
{
    QFETCH(int, curve);
    QFETCH(double, d);
    const double start = AKEasing::getEaseValue(curve, 0, 10, 100, d);
    const double end = AKEasing::getEaseValue(curve, d, 10, 100, d);
    QCOMPARE(start, curve == 26 ? 10.000000000000021 : 10.0);
    QCOMPARE(end, curve == 25 ? 109.99999999999997 : 110.0);
}

// Curve numbers outside the valid range give 0.0, not the begin value, and both -1 and 31 fall
// outside.
void TestEasing::testOutOfRangeCurveIsZero()
{
    QCOMPARE(AKEasing::getEaseValue(-1, 0.5, 10, 100, 1), 0.0);
    QCOMPARE(AKEasing::getEaseValue(31, 0.5, 10, 100, 1), 0.0);
    QVERIFY(!AKEasing::isValidCurve(31));
    // Elastic with no change stays on its begin value.
    for (int curve : {22, 23, 24})
        QCOMPARE(AKEasing::getEaseValue(curve, 0.37, 5, 0, 1), 5.0);
}

// With overshoot 0, both Back formulas give the cubic results at each sampled time.
void TestEasing::testBackWithoutOvershootIsCubic()
{
    for (double t : {0.1, 0.5, 0.9})
    {
        QCOMPARE(AKEasing::easeInBack(t, 0, 1, 1, 0), AKEasing::easeInCubic(t, 0, 1, 1));
        QCOMPARE(AKEasing::easeOutBack(t, 0, 1, 1, 0), AKEasing::easeOutCubic(t, 0, 1, 1));
    }
    // The out-Back overshoot peaks near 1.1 at about 58 % of the way.
    QVERIFY(std::abs(AKEasing::getEaseValue(26, 0.58, 0, 1, 1) - 1.1) < 0.001);
}

// With a time of 1.1 past a duration of 1, curve 19 is expected to give NaN rather than clamp the
// time.
void TestEasing::testInCircPastEndIsNaN()
{
    QVERIFY(std::isnan(AKEasing::getEaseValue(19, 1.1, 0, 1, 1)));
}

QTEST_GUILESS_MAIN(TestEasing)
#include "TestEasing.moc"
