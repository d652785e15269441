#pragma once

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

    // Moves the window (before or after it is shown) to the middle of the main screen.
    static void centreOnMainScreen(QWidget* window);
    // Moves the sheet to hang from the top of the owner's content, centred across it.
    static void placeAsSheet(QWidget* sheet, const QWidget* owner);
};
