/*
 * Checks SidebarLayout::compute, which takes whether the groups sidebar is shown and the values G,
 * S, W and D, and returns a list of control moves (left, width), splitter limits and a minimum
 * window width. testTargets compares chosen moves by control name with the layout of the form at
 * its design values. testLimits checks the limits with W fixed at 825.
 */
#include "mainwindow/SidebarLayout.h"

#include <QTest>

// The three-column arithmetic of the groups sidebar, shown and hidden.
class TestSidebarLayout : public QObject
{
    Q_OBJECT

private slots:
    void testTargets_data();
    void testTargets();
    void testLimits_data();
    void testLimits();
};

using Targets = QList<QPair<QString, QPair<int, int>>>; // control, (left, width)

void TestSidebarLayout::testTargets_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("G");
    QTest::addColumn<int>("S");
    QTest::addColumn<int>("W");
    QTest::addColumn<Targets>("expected");
    // The design values give back the form's own layout.
    QTest::newRow("shown at design") << true << 129 << 190 << 825
                                     << Targets{{"cnvGroupHeader", {0, -1}},
                                                {"mySplitter", {126, -1}},
                                                {"boxDomains", {129, 190}},
                                                {"Splitter1", {320, -1}},
                                                {"groupFTP", {327, 487}},
                                                {"tabPanel1", {327, 487}},
                                                {"Splitter2", {321, 504}}};
    // The rows follow one arithmetic. Shown at design: mySplitter at G − 3 = 126, the list at G =
    // 129, Splitter1 at G + S + 1 = 320, the right group at Splitter1 + 7 = 327 with width 825 −
    // 327 − 11 = 487, and Splitter2 at 321 with width 825 − 321 = 504. Hidden, the groups box
    // moves to −G = −129 and the list starts at 0.
    QTest::newRow("hidden at design") << false << 129 << 190 << 825
                                      << Targets{{"boxGroups", {-129, -1}},
                                                 {"mySplitter", {-132, -1}},
                                                 {"bar", {0, 190}},
                                                 {"Splitter1", {191, -1}},
                                                 {"groupEmail", {198, 616}},
                                                 {"Splitter2", {192, 633}}};
    QTest::newRow("wide sidebar, narrow list") << true << 250 << 170 << 1000
                                               << Targets{{"groupBar", {0, -1}},
                                                          {"mySplitter", {247, -1}},
                                                          {"cnvDomainsHeader", {250, 170}},
                                                          {"Splitter1", {421, -1}},
                                                          {"groupDomain", {428, 561}},
                                                          {"Splitter2", {422, 578}}};
}

void TestSidebarLayout::testTargets()
{
    QFETCH(bool, shown);
    QFETCH(int, G);
    QFETCH(int, S);
    QFETCH(int, W);
    QFETCH(Targets, expected);
    // The fifth argument is S again, so D equals S in every row here.
    const SidebarLayout l = SidebarLayout::compute(shown, G, S, W, S);
    // Every row yields 13 moves, starting with cnvGroupHeader and ending with Splitter2; only the
    // listed controls have their positions checked.
    QCOMPARE(l.moves.size(), 13);
    QCOMPARE(l.moves.first().control, QStringLiteral("cnvGroupHeader"));
    QCOMPARE(l.moves.last().control, QStringLiteral("Splitter2"));
    for (const auto& [name, target] : expected) {
        bool found = false;
        // A name can match more than one move, and each match must have the expected left and
        // width.
        for (const SidebarLayout::Move& m : l.moves) {
            if (m.control != name)
                continue;
            found = true;
            QCOMPARE(m.left, target.first);
            QCOMPARE(m.width, target.second);
        }
        QVERIFY2(found, qPrintable(name));
    }
}

void TestSidebarLayout::testLimits_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("G");
    QTest::addColumn<int>("S");
    QTest::addColumn<int>("D");
    QTest::addColumn<int>("min1");
    QTest::addColumn<int>("max1");
    QTest::addColumn<int>("mySplitterMax"); // -1: left as it is
    QTest::addColumn<int>("minimumWidth");
    // In these rows min1 is 170, plus G when shown, and max1 is min1 + 180. mySplitterMax is G + D
    // − 170 (129 + 190 − 170 = 149). minimumWidth is D + 480, plus G when shown (129 + 190 + 480 =
    // 799).
    QTest::newRow("shown at design") << true << 129 << 190 << 190 << 299 << 479 << 149 << 799;
    QTest::newRow("hidden at design") << false << 129 << 190 << 190 << 170 << 350 << -1 << 670;
    // Not capped at 350 while the sidebar is shown.
    QTest::newRow("wide list and sidebar") << true << 250 << 300 << 300 << 420 << 600 << 380 << 1030;
    // After Reset Window Placement the limits follow the list's old width, not the stored one.
    QTest::newRow("reset with a wide list") << true << 129 << 170 << 250 << 299 << 479 << 209 << 859;
}

void TestSidebarLayout::testLimits()
{
    QFETCH(bool, shown);
    QFETCH(int, G);
    QFETCH(int, S);
    QFETCH(int, D);
    QFETCH(int, min1);
    QFETCH(int, max1);
    QFETCH(int, mySplitterMax);
    QFETCH(int, minimumWidth);
    const SidebarLayout l = SidebarLayout::compute(shown, G, S, 825, D);
    QCOMPARE(l.splitter1Minimum, min1);
    QCOMPARE(l.splitter1Maximum, max1);
    // An unset maximum for mySplitter is read as −1 to match the column.
    QCOMPARE(l.mySplitterMaximum.value_or(-1), mySplitterMax);
    QCOMPARE(l.minimumWidth, minimumWidth);
}

QTEST_GUILESS_MAIN(TestSidebarLayout)
#include "TestSidebarLayout.moc"
