#pragma once

#include "controls/GSFigureShape.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

// A borderless window drawn as a balloon whose arrow tip touches a screen point. It closes (and
// deletes itself) on a click anywhere else in the program, and when it stops being the active
// window or the program loses the focus (some window managers never activate it). Subclasses add their controls,
// laid out as if the window were the body alone, then the owner calls displayPopoverAt.
class GSPopoverWindow : public QWidget
{
    Q_OBJECT

public:
    explicit GSPopoverWindow(QWidget* parent = nullptr);

    double colorChange = 1.1;
    int pointerSize = 15;
    int radius = 10;
    std::optional<QPoint> upperLeftOffset;
    QColor windowColor = QColor(204, 204, 204);
    std::unique_ptr<GSFigureShape> windowFigureShape;

    // c: -1 lets the popover choose, 0 top, 1 right, 2 bottom, 3 left.
    void displayPopoverAt(int x, int y, int c);
    void offsetControls(int dx, int dy);
    int ScreenFromXY(int x, int y) const;
    QList<QPoint> setWindowShape(int x, int y, int c);

    // Locks of a child control to the window's edges, read by offsetControls.
    enum Lock
    {
        LockLeft = 1,
        LockTop = 2,
        LockRight = 4,
        LockBottom = 8
    };
    static void setLocks(QWidget* control, int locks);
    static int locks(const QWidget* control);

    // Pure rules, shared with the tests.
    static QColor balloonColor(const QColor& fill, double colorChange);
    // The screens' available areas and full bounds (index = screen number); tests replace them.
    std::function<QList<QRect>()> screenAreas;
    std::function<QList<QRect>()> screenBounds;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_wasActive = false;
};
