/*
 * Tests GSPopoverWindow's placement, outline, colours, control shifting, screen lookup and closing
 * rules. setWindowShape takes a target point and a side, where -1 lets the window choose. It
 * resizes the window to make room for the arrow and returns points: the first is the window
 * position and the third the arrow tip in window coordinates. Screen geometry comes from the
 * screenAreas and screenBounds callbacks. Each test replaces them, so placement does not depend on
 * the machine's screens. The closing tests watch a QPointer, which becomes null once the popover
 * deletes itself.
 */
#include "controls/GSPopoverWindow.h"

#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTest>

class TestPopover : public QObject
{
    Q_OBJECT

private slots:
    void testShapeTable_data();
    void testShapeTable();
    void testSideOneOutline();
    void testColours_data();
    void testColours();
    void testOffsetControls();
    void testScreenFromXY();
    void testSecondScreenPlacedLikeTheMainOne();
    void testSecondDisplayOnlyMoves();
    void testClosesWhenDeactivated();
    void testClickCloses_data();
    void testClickCloses();
    void testFigureShapeCurrentPoint();
};

namespace
{
// One 1440x900 screen whose area list is 23 pixels shorter at the bottom than its bounds.
void oneScreen(GSPopoverWindow& w)
{
    w.screenAreas = [] { return QList<QRect>{QRect(0, 0, 1440, 877)}; };
    w.screenBounds = [] { return QList<QRect>{QRect(0, 0, 1440, 900)}; };
}
} // namespace

// The arrow adds 15 pixels to the side it sits on: 379 becomes 394 high for top and bottom, and
// 501 becomes 516 wide for left and right. A point near the top puts the tip at y 0, and one near
// the bottom puts it at y 394. A point right of centre puts the tip on the right edge at x 516.
// Near the edges the tip is clamped: points 18 and 484 into the window give tips at 17 and 483.
void TestPopover::testShapeTable_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QPoint>("tip");
    QTest::newRow("top") << QPoint(800, 60) << QSize(501, 394) << QPoint(549, 60) << QPoint(250, 0);
    QTest::newRow("right") << QPoint(800, 400) << QSize(516, 379) << QPoint(284, 210) << QPoint(516, 189);
    QTest::newRow("left") << QPoint(300, 400) << QSize(516, 379) << QPoint(300, 210) << QPoint(0, 189);
    QTest::newRow("bottom") << QPoint(800, 850) << QSize(501, 394) << QPoint(549, 456) << QPoint(250, 394);
    QTest::newRow("near left edge") << QPoint(100, 60) << QSize(501, 394) << QPoint(49, 60) << QPoint(50, 0);
    QTest::newRow("arrow limit left") << QPoint(20, 60) << QSize(501, 394) << QPoint(2, 60) << QPoint(17, 0);
    QTest::newRow("arrow limit right") << QPoint(1430, 60) << QSize(501, 394) << QPoint(946, 60) << QPoint(483, 0);
}

void TestPopover::testShapeTable()
{
    QFETCH(QPoint, point);
    QFETCH(QSize, size);
    QFETCH(QPoint, position);
    QFETCH(QPoint, tip);
    GSPopoverWindow w;
    oneScreen(w);
    w.resize(501, 379);
    const QList<QPoint> pts = w.setWindowShape(point.x(), point.y(), -1);
    QCOMPARE(w.size(), size);
    QCOMPARE(pts.at(0), position);
    QCOMPARE(pts.at(2), tip);
}

// Forcing side 1 puts the arrow on the right edge. Points 1 and 3 are where the arrow leaves and
// rejoins that edge, at y 182 and 197. The last two points are the body's corners, (0,0) and
// (501,379). The walk collects segment ends so the outline can be checked: 10-pixel corner curves,
// then the tip at (516,189). For a top arrow the body corners move down by the arrow's 15 pixels.
void TestPopover::testSideOneOutline()
{
    GSPopoverWindow w;
    oneScreen(w);
    w.resize(501, 379);
    const QList<QPoint> pts = w.setWindowShape(800, 400, 1);
    QCOMPARE(pts.size(), 6);
    QCOMPARE(pts.at(1), QPoint(501, 182));
    QCOMPARE(pts.at(3), QPoint(501, 197));
    QCOMPARE(pts.at(4), QPoint(0, 0));
    QCOMPARE(pts.at(5), QPoint(501, 379));
    const QPainterPath& path = w.windowFigureShape->path();
    QList<QPointF> ends;
    for (int i = 0; i < path.elementCount(); ++i)
    {
        // Segment end points: moves, lines and the last point of each curve.
        const QPainterPath::Element e = path.elementAt(i);
        // A cubic is stored as a CurveToElement followed by CurveToDataElements, and only the last
        // data element of that run is the curve's end point.
        const bool curveEnd = e.type == QPainterPath::CurveToDataElement
                              && (i + 1 == path.elementCount()
                                  || path.elementAt(i + 1).type != QPainterPath::CurveToDataElement);
        if (e.type == QPainterPath::MoveToElement || e.type == QPainterPath::LineToElement || curveEnd)
            ends << QPointF(e.x, e.y);
    }
    const QList<QPointF> expected{{0, 10}, {10, 0}, {491, 0}, {501, 10}, {501, 182}, {516, 189}, {501, 197}, {501, 369}};
    QCOMPARE(ends.mid(0, expected.size()), expected);

    GSPopoverWindow top;
    oneScreen(top);
    top.resize(501, 379);
    const QList<QPoint> t = top.setWindowShape(800, 60, -1);
    QCOMPARE(t.at(4), QPoint(0, 15));
    QCOMPARE(t.at(5), QPoint(501, 394));
}

void TestPopover::testColours_data()
{
    QTest::addColumn<int>("fill");
    QTest::addColumn<int>("expected");
    QTest::newRow("light") << 236 << 214;
    QTest::newRow("white") << 255 << 231;
    QTest::newRow("dark") << 50 << 45;
    QTest::newRow("black") << 0 << 25;
}

// 255 gives 231 and 50 gives 45, while black comes out 25 instead of staying 0. A new window's
// default colour is grey 204.
void TestPopover::testColours()
{
    QFETCH(int, fill);
    QFETCH(int, expected);
    QCOMPARE(GSPopoverWindow::balloonColor(QColor(fill, fill, fill), 1.1), QColor(expected, expected, expected));
    GSPopoverWindow w;
    QCOMPARE(w.windowColor, QColor(204, 204, 204));
}

// offsetControls moves only the window's direct children, according to their locks. With dy 15, a
// control locked on all four sides moves down by 7. One locked left and top moves by the full 15.
// An unlocked container moves with the offset while its own child keeps its position. A horizontal
// offset leaves the four-way-locked control where it was.
void TestPopover::testOffsetControls()
{
    GSPopoverWindow w;
    auto* all = new QWidget(&w);
    all->setGeometry(10, 10, 20, 20);
    GSPopoverWindow::setLocks(all, GSPopoverWindow::LockLeft | GSPopoverWindow::LockTop | GSPopoverWindow::LockRight
                                       | GSPopoverWindow::LockBottom);
    auto* topLeft = new QWidget(&w);
    topLeft->setGeometry(10, 40, 20, 20);
    GSPopoverWindow::setLocks(topLeft, GSPopoverWindow::LockLeft | GSPopoverWindow::LockTop);
    auto* group = new QWidget(&w);
    group->setGeometry(50, 50, 100, 100);
    auto* inner = new QWidget(group);
    inner->setGeometry(5, 5, 10, 10);
    w.offsetControls(0, 15);
    QCOMPARE(all->pos(), QPoint(10, 17));
    QCOMPARE(topLeft->pos(), QPoint(10, 55));
    QCOMPARE(group->pos(), QPoint(50, 65));
    QCOMPARE(inner->pos(), QPoint(5, 5));
    w.offsetControls(15, 0);
    QCOMPARE(all->pos(), QPoint(10, 17));
    QCOMPARE(topLeft->pos(), QPoint(25, 55));
}

// Each screen's right and bottom edges count as part of it: x 1440 and y 900 are still screen 0. x
// 1441 is screen 1, and a point left of every screen gives -1.
void TestPopover::testScreenFromXY()
{
    GSPopoverWindow w;
    w.screenBounds = [] { return QList<QRect>{QRect(0, 0, 1440, 900), QRect(1440, 0, 1440, 900)}; };
    QCOMPARE(w.ScreenFromXY(1440, 100), 0);
    QCOMPARE(w.ScreenFromXY(1441, 100), 1);
    QCOMPARE(w.ScreenFromXY(-5, 100), -1);
    QCOMPARE(w.ScreenFromXY(0, 900), 0);
}

// The placement relative to the second screen matches the "left" row of the shape table: tip
// (0,189), with the window's left edge at the point's x.
void TestPopover::testSecondScreenPlacedLikeTheMainOne()
{
    GSPopoverWindow w;
    w.screenBounds = [] { return QList<QRect>{QRect(0, 0, 1440, 900), QRect(1440, 0, 1440, 900)}; };
    w.screenAreas = [] { return QList<QRect>{QRect(0, 0, 1440, 877), QRect(1440, 0, 1440, 877)}; };
    w.resize(501, 379);
    // x 1540 is near the second screen's left edge: the balloon goes right of it (side 3).
    const QList<QPoint> pts = w.setWindowShape(1540, 400, -1);
    QCOMPARE(pts.at(2), QPoint(0, 189));
    QCOMPARE(pts.at(0), QPoint(1540, 210));
}

// A second display while the popover is shown only moves it by the difference between the two
// points. Its size and its windowFigureShape object stay the same.
void TestPopover::testSecondDisplayOnlyMoves()
{
    auto* w = new GSPopoverWindow;
    oneScreen(*w);
    w->resize(200, 100);
    w->displayPopoverAt(400, 300, 0);
    QVERIFY(w->isVisible());
    const QPoint first = w->pos();
    const QSize size = w->size();
    const GSFigureShape* shape = w->windowFigureShape.get();
    w->displayPopoverAt(500, 300, 0);
    QCOMPARE(w->pos(), first + QPoint(100, 0));
    QCOMPARE(w->size(), size);
    QCOMPARE(w->windowFigureShape.get(), shape);
    w->close();
}

// Activating another window closes the popover, and it then deletes itself.
void TestPopover::testClosesWhenDeactivated()
{
    QWidget owner;
    owner.resize(300, 200);
    owner.show();
    QPointer<GSPopoverWindow> w = new GSPopoverWindow;
    oneScreen(*w);
    w->resize(200, 100);
    w->displayPopoverAt(150, 100, 0);
    QTRY_VERIFY(w->isActiveWindow());
    owner.activateWindow();
    QTRY_VERIFY(w.isNull()); // closed and deleted
}

void TestPopover::testClickCloses_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("closes");
    QTest::newRow("another window") << "owner" << true;
    QTest::newRow("a control in another window") << "owner button" << true;
    QTest::newRow("the popover") << "popover" << false;
    QTest::newRow("a control in the popover") << "popover field" << false;
    QTest::newRow("a window the popover opened") << "popover's own window" << false;
}

void TestPopover::testClickCloses()
{
    // The press reaches the program without any change of the active window, as under a
    // window manager that never activates the popover.
    QFETCH(QString, target);
    QFETCH(bool, closes);
    QWidget owner;
    owner.resize(300, 200);
    auto* button = new QPushButton(QStringLiteral("Other"), &owner);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QPointer<GSPopoverWindow> w = new GSPopoverWindow;
    oneScreen(*w);
    auto* field = new QLineEdit(w);
    field->setGeometry(10, 10, 100, 22);
    w->resize(200, 100);
    w->displayPopoverAt(150, 100, 0);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Such as the field's own menu.
    auto* ownWindow = new QMenu(field);
    ownWindow->addAction(QStringLiteral("Paste"));
    if (target == QLatin1String("popover's own window")) {
        ownWindow->popup(field->mapToGlobal(QPoint(0, 22)));
        QVERIFY(QTest::qWaitForWindowExposed(ownWindow));
    }

    // Each target is clicked at (5,5) in its own coordinates.
    const QHash<QString, QWidget*> targets{{"owner", &owner},
                                           {"owner button", button},
                                           {"popover", w.data()},
                                           {"popover field", field},
                                           {"popover's own window", ownWindow}};
    QTest::mouseClick(targets.value(target), Qt::LeftButton, {}, QPoint(5, 5));
    if (closes)
        QTRY_VERIFY(w.isNull()); // closed and deleted
    else
        QVERIFY(w && w->isVisible());
    // If the popover already deleted itself, data() is null and deleting null does nothing. So
    // this line is correct on both paths.
    delete w.data();
}

// GSFigureShape keeps its current point in LastX and LastY, which start at 0. On an empty shape,
// AddLineTo first moves to that origin, so element 0 sits at x 0. After AddQuadTo the first
// coordinate pair, (10,0), becomes the current point.
void TestPopover::testFigureShapeCurrentPoint()
{
    GSFigureShape shape;
    QCOMPARE(shape.LastX, 0.0f);
    shape.AddLineTo(5, 5);
    QCOMPARE(shape.path().elementAt(0).x, 0.0);
    QCOMPARE(shape.path().elementAt(1).x, 5.0);
    shape.AddQuadTo(10, 0, 7, 7);
    QCOMPARE(shape.LastX, 10.0f);
    QCOMPARE(shape.LastY, 0.0f);
}

QTEST_MAIN(TestPopover)
#include "TestPopover.moc"
