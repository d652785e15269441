/*
 * Checks the window placement functions against tables of geometry. Each `_data` slot lists inputs
 * and the rectangle expected back, and its paired slot fetches one row and compares the function's
 * result with it. The functions take plain sizes, rectangles, points and scales rather than live
 * screens, so the test runs without a display (`QTEST_GUILESS_MAIN`).
 */
#include "platform/WindowPlacement.h"

#include <QTest>

// Where windows open when the program places them itself: centred on the main screen, or hung
// as a sheet from the top of their window, and never partly off the screen; a window placed
// anywhere at all is brought onto a screen.
class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void testCentred_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("expected");
        // Centred in the area: x = (1600 - 400) / 2 = 600 and y = (1000 - 200) / 2 = 400.
        QTest::newRow("in the middle") << QSize(400, 200) << QRect(0, 0, 1600, 1000) << QRect(600, 400, 400, 200);
        // The centre is taken within the area, not the whole screen: y = 30 + (970 - 200) / 2 =
        // 415.
        QTest::newRow("area with a panel") << QSize(400, 200) << QRect(0, 30, 1600, 970)
                                           << QRect(600, 415, 400, 200);
        // Centring is offset by the area's origin: x = 1600 + (1000 - 100) / 2 = 2050, y = (800 -
        // 100) / 2 = 350.
        QTest::newRow("second screen's origin") << QSize(100, 100) << QRect(1600, 0, 1000, 800)
                                                << QRect(2050, 350, 100, 100);
        // Plain centring would give (800 - 900) / 2 = -50, but the window is kept whole-sized with
        // its corner at the area's top left instead.
        QTest::newRow("larger than the screen") << QSize(900, 700) << QRect(0, 0, 800, 600)
                                                << QRect(0, 0, 900, 700);
    }

    void testCentred()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, area);
        QFETCH(QRect, expected);
        QCOMPARE(WindowPlacement::centredIn(size, area), expected);
    }

    void testSheet_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QRect>("expected");
        // Centred across its owner and flush with its top: x = 200 + (825 - 533) / 2 = 346, y =
        // 150.
        QTest::newRow("hangs from the top") << QSize(533, 380) << QRect(200, 150, 825, 620)
                                            << QRect(346, 150, 533, 380);
        // Integer halving of 400 - 533 = -133 gives -66, so x = 300 - 66 = 234, and the sheet
        // overhangs its owner on both sides.
        QTest::newRow("wider than its window") << QSize(533, 380) << QRect(300, 100, 400, 300)
                                               << QRect(234, 100, 533, 380);
        // Centring would give x = -300 - 66 = -366; the sheet is pulled onto the screen at its
        // left edge, 0.
        QTest::newRow("window at the left edge") << QSize(533, 380) << QRect(-300, 100, 400, 300)
                                                 << QRect(0, 100, 533, 380);
        // Hung from y = 800, the sheet would end at 1180, past the screen's 1000, so it is lifted
        // to 1000 - 380 = 620; x stays 400 + 146 = 546.
        QTest::newRow("window low on the screen") << QSize(533, 380) << QRect(400, 800, 825, 620)
                                                  << QRect(546, 620, 533, 380);
    }

    void testSheet()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, owner);
        QFETCH(QRect, expected);
        // Every sheet row is bounded by the same 1600x1000 screen.
        QCOMPARE(WindowPlacement::sheetIn(size, owner, QRect(0, 0, 1600, 1000)), expected);
    }

    void testKeptOnScreen_data()
    {
        // The main screen's area first, with a second screen to its right.
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QSize>("smallest");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("on the screen: as it is") << QRect(100, 100, 800, 600) << QSize() << QRect(100, 100, 800, 600);
        // The frame's top at -64 is above the main area, so it is brought down to that area's top,
        // 30; x is left as it is.
        QTest::newRow("menu bar above the top, under the panel")
            << QRect(30, -64, 825, 620) << QSize() << QRect(30, 30, 825, 620);
        // 600 of the frame's width lies on the main screen and 200 on the second, so it is kept on
        // the main one, moved left to 1600 - 800 = 800.
        QTest::newRow("past the right edge") << QRect(1000, 100, 800, 600) << QSize() << QRect(800, 100, 800, 600);
        // Here 500 of the width lies on the second screen against 300 on the main one, so the
        // frame goes to the second screen, at its left edge 1600.
        QTest::newRow("mostly on the second screen") << QRect(1300, 100, 800, 600) << QSize()
                                                     << QRect(1600, 100, 800, 600);
        QTest::newRow("on the second screen: as it is")
            << QRect(1700, 100, 800, 600) << QSize() << QRect(1700, 100, 800, 600);
        // The bottom at 1400 passes the second screen's 1024, so y = 1024 - 600 = 424.
        QTest::newRow("past the second screen's bottom")
            << QRect(1700, 800, 800, 600) << QSize() << QRect(1700, 424, 800, 600);
        // The frame is cut to the main area's whole rectangle.
        QTest::newRow("larger than the screen: shrunk to it")
            << QRect(10, 40, 32000, 32000) << QSize() << QRect(0, 30, 1600, 970);
        // x = 32767 overlaps no screen, so the frame goes to the main screen: its width is cut to
        // 1600 and x set to 0, and y = 116 stays because 116 + 576 = 692 fits.
        QTest::newRow("on no screen: onto the main one")
            << QRect(32767, 116, 32000, 576) << QSize() << QRect(0, 116, 1600, 576);
        // Overlapping no screen, the frame goes to the main one, with its top at that area's top,
        // 30.
        QTest::newRow("far above every screen") << QRect(30, -3000, 825, 620) << QSize() << QRect(30, 30, 825, 620);
        // Shrinking stops at the smallest size, 1800x1100, which is still larger than the area;
        // only its top-left corner is then put at the area's corner (0, 30).
        QTest::newRow("smaller than it can be: its corner on the screen")
            << QRect(-50, 20, 2000, 1200) << QSize(1800, 1100) << QRect(0, 30, 1800, 1100);
    }

    void testKeptOnScreen()
    {
        QFETCH(QRect, frame);
        QFETCH(QSize, smallest);
        QFETCH(QRect, expected);
        // The main screen's area comes first in the list; it is the one used for frames that lie
        // on no screen.
        const QList<QRect> areas{QRect(0, 30, 1600, 970), QRect(1600, 0, 1280, 1024)};
        QCOMPARE(WindowPlacement::keptOnScreen(frame, areas, smallest), expected);
    }

    void testKeptInPixels_data()
    {
        // Screens of the server's pixels, at a scale: their areas as Qt gives them, rounded.
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("origin");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QRect>("expected");
        // 1600x1000 pixels at 1.5: a 1067x667 area, whose last column and row lie past the pixels.
        const QRect scaled(0, 0, 1067, 667);
        // The right edge at 788 + 279 = 1067 times 1.5 is 1600.5 pixels, past 1600, so the frame
        // moves one left: 1066 * 1.5 = 1599.
        QTest::newRow("at 1.5, against the right edge: a pixel past it, moved in")
            << QRect(788, 100, 279, 283) << scaled << QPoint() << 1.5 << QRect(787, 100, 279, 283);
        // The bottom edge at 384 + 283 = 667 times 1.5 is 1000.5 pixels, past 1000, so y drops by
        // one to 383.
        QTest::newRow("at 1.5, against the bottom edge: moved up")
            << QRect(100, 384, 279, 283) << scaled << QPoint() << 1.5 << QRect(100, 383, 279, 283);
        // 1066 * 1.5 = 1599 and 666 * 1.5 = 999 both lie within the pixels.
        QTest::newRow("at 1.5, within the pixels: as it is")
            << QRect(787, 383, 279, 283) << scaled << QPoint() << 1.5 << QRect(787, 383, 279, 283);
        // Measured from the pixel origin at 1600, the right edge 2667 lies 1067 units in, which is
        // 1600.5 pixels, so the frame moves one left.
        QTest::newRow("at 1.5, a second screen's area under a panel")
            << QRect(2388, 30, 279, 283) << QRect(1600, 20, 1067, 647) << QPoint(1600, 0) << 1.5
            << QRect(2387, 30, 279, 283);
        // 1280x750 pixels at 1.25 make 1024x600 exactly: nothing lies past them.
        QTest::newRow("at 1.25, against both edges: as it is")
            << QRect(745, 317, 279, 283) << QRect(0, 0, 1024, 600) << QPoint() << 1.25 << QRect(745, 317, 279, 283);
        // At scale 1 no area edge can fall between pixels.
        QTest::newRow("unscaled: as it is")
            << QRect(1321, 717, 279, 283) << QRect(0, 0, 1600, 1000) << QPoint() << 1.0 << QRect(1321, 717, 279, 283);
        // Moving left by one would put x at -1, so a frame as wide as the area keeps its left edge
        // at 0.
        QTest::newRow("as wide as the area: its left edge stays")
            << QRect(0, 0, 1067, 100) << scaled << QPoint() << 1.5 << QRect(0, 0, 1067, 100);
    }

    void testKeptInPixels()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, area);
        QFETCH(QPoint, origin);
        QFETCH(qreal, scale);
        QFETCH(QRect, expected);
        QCOMPARE(WindowPlacement::keptInPixels(frame, area, origin, scale), expected);
    }
};

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "TestWindowPlacement.moc"
