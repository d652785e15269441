#include "platform/Anchor.h"

#include <QTest>
#include <QWidget>

// Locked edges: what each lock keeps when the container changes size, and that a control moved
// by other code keeps its new place.
class TestAnchor : public QObject
{
    Q_OBJECT

private slots:
    void testLocks_data();
    void testLocks();
    void testMovedControlKeepsItsPlace();
    void testNegativeSizeComesBack();
    void testClampedControlMovedByOthersComesBack();
    void testHiddenContainerCatchesUp();
};

void TestAnchor::testLocks_data()
{
    using namespace Anchor;
    QTest::addColumn<int>("locks");
    QTest::addColumn<QRect>("expected");
    // A 100 x 50 container with a control at (10, 10, 30, 20), grown by 40 x 20.
    QTest::newRow("none keeps left and top") << int(None) << QRect(10, 10, 30, 20);
    QTest::newRow("left top") << int(Left | Top) << QRect(10, 10, 30, 20);
    QTest::newRow("right moves") << int(Right) << QRect(50, 10, 30, 20);
    QTest::newRow("left right stretches") << int(Left | Right) << QRect(10, 10, 70, 20);
    QTest::newRow("bottom moves") << int(Bottom) << QRect(10, 30, 30, 20);
    QTest::newRow("top bottom stretches") << int(Top | Bottom) << QRect(10, 10, 30, 40);
    QTest::newRow("all four") << int(Left | Top | Right | Bottom) << QRect(10, 10, 70, 40);
    QTest::newRow("right bottom") << int(Right | Bottom) << QRect(50, 30, 30, 20);
}

void TestAnchor::testLocks()
{
    QFETCH(int, locks);
    QFETCH(QRect, expected);
    QWidget container;
    container.resize(100, 50);
    auto* child = new QWidget(&container);
    Anchor::place(child, QRect(10, 10, 30, 20), Anchor::Edges(locks));
    QCOMPARE(Anchor::locks(child), Anchor::Edges(locks));
    container.show();
    container.resize(140, 70);
    QTRY_COMPARE(child->geometry(), expected);
    container.resize(100, 50);
    QTRY_COMPARE(child->geometry(), QRect(10, 10, 30, 20));
}

void TestAnchor::testMovedControlKeepsItsPlace()
{
    QWidget container;
    container.resize(100, 50);
    auto* child = new QWidget(&container);
    Anchor::place(child, QRect(10, 10, 30, 20), Anchor::Left | Anchor::Right);
    container.show();
    child->setGeometry(20, 5, 60, 20); // a splitter or an animation moved it
    container.resize(120, 50);
    QTRY_COMPARE(child->geometry(), QRect(20, 5, 80, 20));
}

void TestAnchor::testNegativeSizeComesBack()
{
    QWidget container;
    container.resize(100, 50);
    auto* child = new QWidget(&container);
    Anchor::place(child, QRect(10, 10, 30, 20), Anchor::Left | Anchor::Right);
    container.show();
    container.resize(50, 50); // the control would be -20 wide
    QTRY_COMPARE(child->width(), 0);
    container.resize(100, 50);
    QTRY_COMPARE(child->geometry(), QRect(10, 10, 30, 20));
}

void TestAnchor::testClampedControlMovedByOthersComesBack()
{
    // A splitter moves a control down while the container is too narrow for it: growing back
    // restores its width and keeps the new top.
    QWidget container;
    container.resize(100, 50);
    auto* child = new QWidget(&container);
    Anchor::place(child, QRect(10, 10, 30, 20), Anchor::Left | Anchor::Right);
    container.show();
    container.resize(50, 50);
    QTRY_COMPARE(child->width(), 0);
    child->move(10, 15);
    container.resize(100, 50);
    QTRY_COMPARE(child->geometry(), QRect(10, 15, 30, 20));
}

void TestAnchor::testHiddenContainerCatchesUp()
{
    // A container laid out as 200 x 100 while its real size differs: the controls keep their
    // distances to its edges once it is shown.
    QWidget container;
    container.resize(300, 150);
    auto* child = new QWidget(&container);
    Anchor::place(
        child, QRect(10, 10, 180, 80), Anchor::Left | Anchor::Top | Anchor::Right | Anchor::Bottom, QSize(200, 100));
    container.show();
    QTRY_COMPARE(child->geometry(), QRect(10, 10, 280, 130));
    container.hide();
    container.resize(250, 120);
    Anchor::sync(&container);
    QCOMPARE(child->geometry(), QRect(10, 10, 230, 100));
}

QTEST_MAIN(TestAnchor)
#include "TestAnchor.moc"
