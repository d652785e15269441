#pragma once

#include <QList>
#include <QRect>

class QWidget;

// Where a window opens, worked out here rather than left to a window manager (there may be
// none): centred on the main screen, or hung as a sheet from the top of the window it belongs to.
class WindowPlacement
{
public:
    // The frame of a window of this size centred in the area; a window larger than the area
    // keeps its top-left corner inside it.
    static QRect centredIn(const QSize& size, const QRect& area);
    // A sheet of this size at the top of the owner's area, centred across it, kept on the screen.
    static QRect sheetIn(const QSize& size, const QRect& owner, const QRect& screen);
    // The frame moved and shrunk no more than it takes to lie whole within one of the areas (the
    // screens' areas, the main screen's first): the area that shows most of it, or the first when
    // none shows any of it. A frame larger than its area shrinks to it, though not below smallest,
    // keeping its top-left corner in the area; one within stays as it is.
    static QRect keptOnScreen(const QRect& frame, const QList<QRect>& areas, const QSize& smallest = QSize());
    // The frame, within the area of a screen scaled by scale whose top-left corner is origin, moved
    // in as far as it takes for the server's pixels of it to end within the screen's: Qt rounds a
    // window's place and its size to the server's pixels each on its own, and the area's edges
    // were rounded from them too, so at a fraction a frame against the area's right or bottom edge
    // may end a pixel past it.
    static QRect keptInPixels(const QRect& frame, const QRect& area, const QPoint& origin, qreal scale);
    // The largest height, up to the frame's, at which the server's pixels of the frame end within
    // the screen's, rounded as keptInPixels tells.
    static int heightInPixels(const QRect& frame, const QRect& area, const QPoint& origin, qreal scale);

    // Moves the window (before or after it is shown) to the middle of the main screen.
    static void centreOnMainScreen(QWidget* window);
    // Moves the sheet to hang from the top of the owner's content, centred across it.
    static void placeAsSheet(QWidget* sheet, const QWidget* owner);
    // Moves and shrinks the window, with its frame, onto the screen that shows most of it, or onto
    // the main screen when none does, within the room the screen leaves to windows.
    static void keepOnScreen(QWidget* window);
    // The same once more, once a window manager has framed the shown window: placed before, the
    // window was kept on the screen without its frame, whose title bar may lie above the screen.
    // Nothing happens while no window manager frames it, or while it is maximised. Asked again
    // while the window is still watched, the new watch takes the old one's place.
    static void keepOnScreenOnceFramed(QWidget* window);
    // Whether the window's frame holds it on the X server: not while a window manager moves the
    // frame on its own (openbox draws an un-minimise as the frame's title bar sliding in to the
    // window's place, the window within it), when the place Qt reads of the window is a moment of
    // that slide. True where no frame is, and off the X server.
    static bool frameHoldsWindow(const QWidget* window);
};
