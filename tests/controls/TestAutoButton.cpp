/*
 * Exercises AutoButton through its static image helpers and through mouse events sent straight to
 * the widget. The pixel tests feed a four-pixel strip from sample() to pressedImage and
 * disabledImage and check single pixels of the result. The interaction tests place the button in a
 * window, show it and wait for exposure, then send events. They compare either the signal order
 * collected by click() or the Backdrop() picture against enabledIcon, pressedIcon and
 * disabledIcon. Settings such as Toggle, Paint, ButtonType and myText are assigned before the
 * window is shown.
 */
#include "controls/AutoButton.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

class TestAutoButton : public QObject
{
    Q_OBJECT

private slots:
    void testPressedPixels();
    void testDisabledPixels();
    void testSmallSourceLeavesTransparent();
    void testClickEvents_data();
    void testClickEvents();
    void testToggle();
    void testDragOutAndBack();
    void testEnableDisableWithoutPictures();
    void testStockPictureAndCaption();

private:
    QStringList click(AutoButton& button, QList<QPoint> path, bool* claimed = nullptr);
};

namespace
{
// Builds a 4×1 strip covering the cases the image helpers treat apart: pure red, exactly white,
// one step off white (red 254) and pure black.
QImage sample()
{
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixelColor(0, 0, QColor(255, 0, 0));
    image.setPixelColor(1, 0, QColor(255, 255, 255));
    image.setPixelColor(2, 0, QColor(254, 255, 255));
    image.setPixelColor(3, 0, QColor(0, 0, 0));
    return image;
}
} // namespace

void TestAutoButton::testPressedPixels()
{
    const QImage pressed = AutoButton::pressedImage(sample(), QSize(4, 1));
    // Pressing darkens while keeping the hue: red 255 comes out as 204, which is 80% of the
    // original value.
    QCOMPARE(pressed.pixelColor(0, 0), QColor(204, 0, 0));
    QCOMPARE(pressed.pixelColor(1, 0).alpha(), 0); // exactly white is not drawn
    QCOMPARE(pressed.pixelColor(2, 0).alpha(), 255);
    // 254,255,255 does not count as white, so it stays opaque but is drawn darker than its
    // original 254.
    QVERIFY(pressed.pixelColor(2, 0).value() < 254);
    QCOMPARE(pressed.pixelColor(3, 0), QColor(0, 0, 0)); // value stays at 0, never below
}

void TestAutoButton::testDisabledPixels()
{
    const QImage disabled = AutoButton::disabledImage(sample(), QSize(4, 1));
    // The disabled picture keeps the colour and sets alpha to 130 on the drawn pixels, while exact
    // white again becomes fully transparent.
    QCOMPARE(disabled.pixelColor(0, 0), QColor(255, 0, 0, 130));
    QCOMPARE(disabled.pixelColor(1, 0).alpha(), 0);
    // The near-white pixel keeps its exact RGB; only its alpha changes.
    QCOMPARE(disabled.pixelColor(2, 0), QColor(254, 255, 255, 130));
}

void TestAutoButton::testSmallSourceLeavesTransparent()
{
    // A 6×3 target for a 4×1 source: the result takes the requested size, the corner 5,2 that no
    // source pixel covers stays transparent, and pixel 0,0 still comes from the red source pixel.
    const QImage pressed = AutoButton::pressedImage(sample(), QSize(6, 3));
    QCOMPARE(pressed.size(), QSize(6, 3));
    QCOMPARE(pressed.pixelColor(5, 2).alpha(), 0);
    QCOMPARE(pressed.pixelColor(0, 0), QColor(204, 0, 0));
}

// Sends a press at the first point of path, a move for each later point and a release at the last
// point, then returns the MouseDown, Action and MouseUp signals in the order they fired. The
// connections are dropped before returning, so a second call on the same button records only its
// own events.
QStringList TestAutoButton::click(AutoButton& button, QList<QPoint> path, bool*)
{
    QStringList events;
    // Each connection gets its own lambda holding its signal name, and all of them append to the
    // same events list by reference.
    auto record = [&events](const char* name) { return [&events, name] { events << QString::fromLatin1(name); }; };
    QList<QMetaObject::Connection> connections{
        connect(&button, &AutoButton::MouseDown, this, record("MouseDown")),
        connect(&button, &AutoButton::Action, this, record("Action")),
        connect(&button, &AutoButton::MouseUp, this, record("MouseUp"))};
    const QPoint first = path.takeFirst();
    QMouseEvent down(QEvent::MouseButtonPress, first, button.mapToGlobal(first), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&button, &down);
    // takeFirst has already removed the press point, so a one-point path is now empty and the
    // release falls back to that press point.
    const QPoint last = path.isEmpty() ? first : path.last();
    for (const QPoint& p : path)
    {
        QMouseEvent move(QEvent::MouseMove, p, button.mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&button, &move);
    }
    QMouseEvent up(QEvent::MouseButtonRelease, last, button.mapToGlobal(last), Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(&button, &up);
    for (const auto& c : connections)
        disconnect(c);
    return events;
}

void TestAutoButton::testClickEvents_data()
{
    QTest::addColumn<QList<QPoint>>("path");
    QTest::addColumn<QStringList>("events");
    // The button is 20×20 at 0,0. A release at 10,10 fires all three signals.
    QTest::newRow("release inside") << QList<QPoint>{{10, 10}} << QStringList{"MouseDown", "Action", "MouseUp"};
    // Releasing on the left edge (x 0) still emits MouseUp but no Action.
    QTest::newRow("release on the edge") << QList<QPoint>{{10, 10}, {0, 10}} << QStringList{"MouseDown", "MouseUp"};
    // Releasing at x 40, past the 20-pixel width, emits neither Action nor MouseUp.
    QTest::newRow("dragged out") << QList<QPoint>{{10, 10}, {40, 10}} << QStringList{"MouseDown"};
    // Leaving the button and coming back before the release counts as a normal click.
    QTest::newRow("out and back") << QList<QPoint>{{10, 10}, {40, 10}, {5, 5}}
                                  << QStringList{"MouseDown", "Action", "MouseUp"};
}

void TestAutoButton::testClickEvents()
{
    QFETCH(QList<QPoint>, path);
    QFETCH(QStringList, events);
    QWidget window;
    AutoButton button(&window);
    button.setGeometry(0, 0, 20, 20);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(click(button, path), events);
}

void TestAutoButton::testToggle()
{
    QWidget window;
    AutoButton button(&window);
    button.setGeometry(0, 0, 20, 20);
    // The 20×20 backdrop gives the button pictures to switch between, so the toggle state can be
    // read from Backdrop().
    auto picture = std::make_shared<QImage>(20, 20, QImage::Format_ARGB32);
    picture->fill(QColor(0, 120, 200));
    button.setBackdrop(picture);
    // With Toggle set, the first click turns toggleOn on and leaves pressedIcon showing. The
    // second click turns it off, emits no Action and brings back enabledIcon.
    button.Toggle = true;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(click(button, {{10, 10}}), (QStringList{"MouseDown", "Action", "MouseUp"}));
    QVERIFY(button.toggleOn);
    QCOMPARE(button.Backdrop(), button.pressedIcon);
    QCOMPARE(click(button, {{10, 10}}), (QStringList{"MouseDown", "MouseUp"}));
    QVERIFY(!button.toggleOn);
    QCOMPARE(button.Backdrop(), button.enabledIcon);
}

void TestAutoButton::testDragOutAndBack()
{
    QWidget window;
    AutoButton button(&window);
    button.setGeometry(0, 0, 20, 20);
    auto picture = std::make_shared<QImage>(20, 20, QImage::Format_ARGB32);
    picture->fill(QColor(0, 120, 200));
    button.setBackdrop(picture);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // All three pictures are derived from the backdrop before any event is sent.
    QVERIFY(button.enabledIcon && button.pressedIcon && button.disabledIcon);
    QMouseEvent down(QEvent::MouseButtonPress, QPoint(5, 5), QPoint(5, 5), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&button, &down);
    QCOMPARE(button.Backdrop(), button.pressedIcon);
    // Moving outside with the button held shows enabledIcon again. Moving back inside shows
    // pressedIcon, with no new press needed.
    QMouseEvent out(QEvent::MouseMove, QPoint(30, 5), QPoint(30, 5), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&button, &out);
    QCOMPARE(button.Backdrop(), button.enabledIcon);
    QMouseEvent back(QEvent::MouseMove, QPoint(5, 5), QPoint(5, 5), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&button, &back);
    QCOMPARE(button.Backdrop(), button.pressedIcon);
    QMouseEvent up(QEvent::MouseButtonRelease, QPoint(5, 5), QPoint(5, 5), Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(&button, &up);
    QCOMPARE(button.Backdrop(), button.enabledIcon);
    // disableMe both shows disabledIcon and disables the widget itself.
    button.disableMe();
    QCOMPARE(button.Backdrop(), button.disabledIcon);
    QVERIFY(!button.isEnabled());
}

void TestAutoButton::testEnableDisableWithoutPictures()
{
    QWidget window;
    AutoButton button(&window);
    button.setGeometry(0, 0, 20, 20);
    int painted = 0;
    // No backdrop is set, so Backdrop() stays null through disable and enable, and drawing goes
    // through the Paint callback. grab() forces a paint, so painted counts at least one call.
    button.Paint = [&painted](QPainter&) { ++painted; };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    button.disableMe();
    button.enableMe();
    QVERIFY(!button.Backdrop());
    QVERIFY(button.isEnabled());
    button.grab();
    QVERIFY(painted > 0);
}

void TestAutoButton::testStockPictureAndCaption()
{
    QWidget window;
    AutoButton button(&window);
    button.setGeometry(0, 0, 16, 16);
    // ButtonType 1 takes a stock picture in place of a backdrop, and enabledIcon is filled from it
    // by the time the window is exposed.
    button.ButtonType = 1;
    auto* caption = new QLabel(QStringLiteral("Add"), &window);
    // The button drives this label: pressing makes its font bold, releasing makes it regular
    // again, and disableMe disables it.
    button.myText = caption;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(button.enabledIcon);
    // The shared stock picture stays as it was; the button works on its own copy.
    QVERIFY(button.enabledIcon != AutoButton::stockPicture(1));
    // For a given type, stockPicture returns an equal result on each call.
    QCOMPARE(AutoButton::stockPicture(1), AutoButton::stockPicture(1));
    QMouseEvent down(QEvent::MouseButtonPress, QPoint(5, 5), QPoint(5, 5), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&button, &down);
    QVERIFY(caption->font().bold());
    QMouseEvent up(QEvent::MouseButtonRelease, QPoint(5, 5), QPoint(5, 5), Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(&button, &up);
    QVERIFY(!caption->font().bold());
    button.disableMe();
    QVERIFY(!caption->isEnabled());
}

QTEST_MAIN(TestAutoButton)
#include "TestAutoButton.moc"
