/*
 * Tests Splitter bars on their own and inside a window laid out from the main window's form table.
 * It covers orientation from shape, the clamp rules, how drags and split calls move and resize the
 * widgets on each side, the painted grip, and minimising. StandIn creates each widget
 * MainSplitterWidgets names, places it at its form rectangle, then runs MainSplitterLayout::setUp.
 * drag sends a press, one move and a release straight to a bar, so results don't depend on real
 * mouse delivery.
 */
#include "controls/MainSplitterLayout.h"
#include "controls/Splitter.h"
#include "mainwindow/winMain.h"
#include "mainwindow/winMainForm.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

// Looks up a control's designed rectangle by name, so tests can compare a widget against where it
// started.
QRect formRect(const char* name)
{
    return winMainForm::windowRect(QString::fromLatin1(name));
}

// A stand-in for the main window's content area, built from the window's form table.
struct StandIn
{
    QWidget window;
    MainSplitterWidgets w;
    QWidget* grid = nullptr; // inside groupEmail

    StandIn()
    {
        window.resize(winMain::DesignWidth, winMain::DesignHeight);
        auto make = [this](QWidget*& slot) { slot = new QWidget(&window); };
        make(w.boxGroups);
        make(w.cnvGroupHeader);
        make(w.groupBar);
        w.mySplitter = new Splitter(&window);
        make(w.boxDomains);
        make(w.cnvDomainsHeader);
        make(w.bar);
        w.Splitter1 = new Splitter(&window);
        make(w.groupFTP);
        make(w.groupDomain);
        make(w.btnAutoUpdateDomainInfo);
        make(w.groupEmail);
        w.Splitter2 = new Splitter(&window);
        make(w.tabPanel1);
        make(w.cnvFTPCheck);
        make(w.cnvLock);
        make(w.fldSearch);
        make(w.popSearch);
        grid = new QWidget(w.groupEmail);
        grid->setGeometry(10, 20, 100, 100);
        const QList<QPair<QWidget*, const char*>> placed{
            {w.boxGroups, "boxGroups"}, {w.cnvGroupHeader, "cnvGroupHeader"}, {w.groupBar, "groupBar"},
            {w.mySplitter, "mySplitter"}, {w.boxDomains, "boxDomains"}, {w.cnvDomainsHeader, "cnvDomainsHeader"},
            {w.bar, "bar"}, {w.Splitter1, "Splitter1"}, {w.groupFTP, "groupFTP"}, {w.groupDomain, "groupDomain"},
            {w.btnAutoUpdateDomainInfo, "btnAutoUpdateDomainInfo"}, {w.groupEmail, "groupEmail"},
            {w.Splitter2, "Splitter2"}, {w.tabPanel1, "tabPanel1"}, {w.cnvFTPCheck, "cnvFTPCheck"},
            {w.cnvLock, "cnvLock"}, {w.fldSearch, "fldSearch"}, {w.popSearch, "popSearch"}};
        for (const auto& [widget, name] : placed)
            widget->setGeometry(formRect(name));
        MainSplitterLayout::setUp(w);
    }
};

class TestSplitter : public QObject
{
    Q_OBJECT

private slots:
    void testOrientation();
    void testClamps_data();
    void testClamps();
    void testDragSplitter1MovesNeighbours();
    void testDragSplitter2StaysInLimits();
    void testMySplitterTradesSidebarForList();
    void testZeroSplitChangesNothing();
    void testSpanTestEdges();
    void testContextualPressKeepsAnchor();
    void testGripPixels();
    void testToggleMinimized();

private:
    static void drag(Splitter* bar, QPoint press, QPoint to, Qt::MouseButton button = Qt::LeftButton);
};

// sendEvent delivers each event synchronously. The move reports no button as its cause but keeps
// the held button in buttons(), as a real drag would, and the release clears it.
void TestSplitter::drag(Splitter* bar, QPoint press, QPoint to, Qt::MouseButton button)
{
    QMouseEvent down(QEvent::MouseButtonPress, press, bar->mapToGlobal(press), button, button, {});
    QCoreApplication::sendEvent(bar, &down);
    QMouseEvent move(QEvent::MouseMove, to, bar->mapToGlobal(to), Qt::NoButton, button, {});
    QCoreApplication::sendEvent(bar, &move);
    QMouseEvent up(QEvent::MouseButtonRelease, to, bar->mapToGlobal(to), button, Qt::NoButton, {});
    QCoreApplication::sendEvent(bar, &up);
}

// A bar is vertical only when it is taller than it is wide, so a square bar counts as horizontal.
void TestSplitter::testOrientation()
{
    Splitter bar;
    bar.resize(5, 542);
    QVERIFY(bar.IsVertical());
    bar.resize(8, 8); // square: horizontal
    QVERIFY(!bar.IsVertical());
}

// For the vertical bar at 320, width 5, limits 170 and 350: a move of 198 is cut to 350 - 320 - 5
// = 25, and -302 to 170 - 320 = -150. For the horizontal bar at 365, height 8, the lower stop is
// 536 - 100 = 436: a move of 296 becomes 436 - 365 - 8 = 63, and -204 becomes 295 - 365 = -70.
void TestSplitter::testClamps_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("expected");
    QTest::newRow("Splitter1 right") << true << 198 << 25;
    QTest::newRow("Splitter1 left") << true << -302 << -150;
    QTest::newRow("Splitter2 down") << false << 296 << 63;
    QTest::newRow("Splitter2 up") << false << -204 << -70;
}

void TestSplitter::testClamps()
{
    QFETCH(bool, vertical);
    QFETCH(int, asked);
    QFETCH(int, expected);
    if (vertical)
        QCOMPARE(Splitter::clampVertical(asked, 320, 5, 170, 350), expected);
    else
        QCOMPARE(Splitter::clampHorizontal(asked, 365, 8, 295, 100, 536), expected);
}

// The first drag asks for 198 and gets 25, so Splitter1 moves from 320 to 345. boxDomains and bar
// widen from 190 to 215, and the right-hand group shifts and narrows to match. The spy is made
// after that drag, so it counts only the second one, which clamps at 170 and emits MouseUp once.
void TestSplitter::testDragSplitter1MovesNeighbours()
{
    StandIn s;
    s.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    drag(s.w.Splitter1, QPoint(2, 100), QPoint(200, 100)); // asks 198, gets 25
    QCOMPARE(s.w.Splitter1->x(), 345);
    QCOMPARE(s.w.boxDomains->geometry(), QRect(129, 22, 215, 486));
    QCOMPARE(s.w.bar->width(), 215);
    QCOMPARE(s.w.groupFTP->geometry(), QRect(352, 8, 462, 101));
    QCOMPARE(s.w.groupEmail->geometry(), QRect(352, 205, 462, 155));
    QCOMPARE(s.w.tabPanel1->geometry(), QRect(352, 370, 462, 157));
    QCOMPARE(s.w.Splitter2->geometry(), QRect(346, 365, 479, 8));
    // Untouched: the sidebar, the check box, the toolbar stand-ins, the check mark and the padlock.
    QCOMPARE(s.w.cnvLock->geometry(), formRect("cnvLock"));
    QCOMPARE(s.w.boxGroups->geometry(), formRect("boxGroups"));
    QCOMPARE(s.w.mySplitter->geometry(), formRect("mySplitter"));
    QCOMPARE(s.w.btnAutoUpdateDomainInfo->geometry(), formRect("btnAutoUpdateDomainInfo"));
    QCOMPARE(s.w.cnvFTPCheck->geometry(), formRect("cnvFTPCheck"));
    QCOMPARE(s.grid->geometry(), QRect(10, 20, 100, 100)); // inside a container: never moved directly

    QSignalSpy up(s.w.Splitter1, &Splitter::MouseUp);
    drag(s.w.Splitter1, QPoint(2, 100), QPoint(-300, 100));
    QCOMPARE(s.w.Splitter1->x(), 170);
    QCOMPARE(up.count(), 1);
}

// Splitter2 moves from 365 to 428. groupEmail above it grows by the same 63, and tabPanel1 below
// it shrinks. The upper group boxes keep their designed rectangles. A drag far upward stops at the
// 295 limit.
void TestSplitter::testDragSplitter2StaysInLimits()
{
    StandIn s;
    s.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    drag(s.w.Splitter2, QPoint(100, 4), QPoint(100, 300)); // asks 296, gets 63
    QCOMPARE(s.w.Splitter2->y(), 428);
    QCOMPARE(s.w.groupEmail->height(), 155 + 63);
    QCOMPARE(s.w.tabPanel1->geometry(), QRect(327, 433, 487, 94));
    QCOMPARE(s.w.groupFTP->geometry(), formRect("groupFTP"));
    QCOMPARE(s.w.groupDomain->geometry(), formRect("groupDomain"));
    drag(s.w.Splitter2, QPoint(100, 4), QPoint(100, -500));
    QCOMPARE(s.w.Splitter2->y(), 295);
}

// Moving mySplitter 40 to the right widens the sidebar from 129 to 169 and narrows boxDomains from
// 190 to 150, now starting at 169. The bars and right-hand panels keep their designed rectangles.
// The second call, -70, brings the sidebar to 169 - 70 = 99 and still leaves the padlock
// untouched.
void TestSplitter::testMySplitterTradesSidebarForList()
{
    StandIn s;
    s.w.mySplitter->VerticalSplit(40); // the open handler's stored width - 129
    QCOMPARE(s.w.boxGroups->width(), 169);
    QCOMPARE(s.w.cnvGroupHeader->width(), 169);
    QCOMPARE(s.w.groupBar->width(), 169);
    QCOMPARE(s.w.boxDomains->geometry(), QRect(169, 22, 150, 486));
    QCOMPARE(s.w.cnvDomainsHeader->geometry(), QRect(169, -1, 150, 24));
    QCOMPARE(s.w.mySplitter->x(), 166);
    QCOMPARE(s.w.Splitter1->geometry(), formRect("Splitter1"));
    QCOMPARE(s.w.groupEmail->geometry(), formRect("groupEmail"));
    QCOMPARE(s.w.fldSearch->geometry(), formRect("fldSearch"));
    // A narrower sidebar must not cut into the padlock, which shows its whole picture.
    s.w.mySplitter->VerticalSplit(-70);
    QCOMPARE(s.w.boxGroups->width(), 99);
    QCOMPARE(s.w.cnvLock->geometry(), formRect("cnvLock"));
}

// Collects every direct child's geometry before and after a zero split on each bar, and the two
// lists must match.
void TestSplitter::testZeroSplitChangesNothing()
{
    StandIn s;
    QList<QRect> before;
    for (QObject* child : s.window.children())
        before << qobject_cast<QWidget*>(child)->geometry();
    s.w.Splitter1->VerticalSplit(0);
    s.w.Splitter2->HorizontalSplit(0);
    s.w.mySplitter->VerticalSplit(0);
    QList<QRect> after;
    for (QObject* child : s.window.children())
        after << qobject_cast<QWidget*>(child)->geometry();
    QCOMPARE(after, before);
}

// Only widgets whose vertical span lies inside the bar's are resized. "above" starts at 49 and
// "below" ends at 250, so both stay 50 wide while "inside" widens by 10. A widget whose left edge
// equals the bar's x is taken as being on the near side: it widens in place instead of moving.
void TestSplitter::testSpanTestEdges()
{
    QWidget window;
    window.resize(400, 300);
    auto* bar = new Splitter(&window);
    bar->setGeometry(100, 50, 5, 200); // spans y 50..249
    auto* inside = new QWidget(&window);
    inside->setGeometry(10, 50, 50, 200); // ends exactly at the bar's bottom
    auto* above = new QWidget(&window);
    above->setGeometry(10, 49, 50, 100);
    auto* below = new QWidget(&window);
    below->setGeometry(10, 100, 50, 151);
    auto* sameLeft = new QWidget(&window);
    sameLeft->setGeometry(100, 60, 50, 50); // Left equal to the bar's: near side
    bar->VerticalSplit(10);
    QCOMPARE(inside->width(), 60);
    QCOMPARE(above->width(), 50);
    QCOMPARE(below->width(), 50);
    QCOMPARE(sameLeft->geometry(), QRect(100, 60, 60, 50));
    QCOMPARE(bar->x(), 110);
}

void TestSplitter::testContextualPressKeepsAnchor()
{
    StandIn s;
    s.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    drag(s.w.Splitter1, QPoint(2, 100), QPoint(2, 100)); // anchor x 2, no move
    QCOMPARE(s.w.Splitter1->x(), 320);
    // A right press at x 4 keeps anchor 2: the move to x 12 is a move by 10.
    drag(s.w.Splitter1, QPoint(4, 100), QPoint(12, 100), Qt::RightButton);
    QCOMPARE(s.w.Splitter1->x(), 330);
}

// Each grip dot is a dark pixel with a white pixel one step right and down. The dots are 4 pixels
// apart and centred on the bar: y 271 is the middle of the 542-pixel bar, and x 252 the middle of
// the 504-pixel one. Rendering into a transparent image shows that nothing is painted between the
// dots, or at all when drawHandle is off.
void TestSplitter::testGripPixels()
{
    QWidget window;
    window.resize(600, 600);
    auto* vertical = new Splitter(&window);
    vertical->setGeometry(10, 0, 5, 542);
    vertical->drawHandle = true;
    auto* horizontal = new Splitter(&window);
    horizontal->setGeometry(50, 560, 504, 8);
    horizontal->drawHandle = true;
    auto* off = new Splitter(&window);
    off->setGeometry(30, 0, 6, 550);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QImage v(vertical->size(), QImage::Format_ARGB32);
    v.fill(Qt::transparent);
    vertical->render(&v, QPoint(), QRegion(), QWidget::RenderFlags());
    for (int y : {271, 267, 263, 275, 279})
    {
        QCOMPARE(v.pixelColor(2, y), QColor(51, 51, 51));
        QCOMPARE(v.pixelColor(3, y + 1), QColor(255, 255, 255));
    }
    QCOMPARE(v.pixelColor(2, 269).alpha(), 0); // transparent between the dots

    QImage h(horizontal->size(), QImage::Format_ARGB32);
    h.fill(Qt::transparent);
    horizontal->render(&h, QPoint(), QRegion(), QWidget::RenderFlags());
    for (int x : {252, 256, 260, 248, 244})
        QCOMPARE(h.pixelColor(x, 4), QColor(51, 51, 51));

    QImage o(off->size(), QImage::Format_ARGB32);
    o.fill(Qt::transparent);
    off->render(&o, QPoint(), QRegion(), QWidget::RenderFlags());
    QCOMPARE(o.pixelColor(3, 275).alpha(), 0); // drawHandle off: nothing painted
}

// ToggleMinimized(true) flips between the minimised place and the place before it. The first call
// puts the bar's right edge at 475. The second call restores x 320 and boxDomains' width of 190.
// With false the bar goes to 170, the left limit seen in the drag tests.
void TestSplitter::testToggleMinimized()
{
    StandIn s;
    s.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    s.w.Splitter1->ToggleMinimized(true);
    QCOMPARE(s.w.Splitter1->x() + s.w.Splitter1->width(), 475); // 825 - 350
    QVERIFY(s.w.Splitter1->isMinimized());
    s.w.Splitter1->ToggleMinimized(true);
    QCOMPARE(s.w.Splitter1->x(), 320);
    QCOMPARE(s.w.boxDomains->width(), 190);
    s.w.Splitter1->ToggleMinimized(false);
    QCOMPARE(s.w.Splitter1->x(), 170);
    drag(s.w.Splitter1, QPoint(2, 10), QPoint(12, 10)); // a drag clears the minimised state
    QVERIFY(!s.w.Splitter1->isMinimized());
}

QTEST_MAIN(TestSplitter)
#include "TestSplitter.moc"
