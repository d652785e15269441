/*
 * Builds and shows a balloon-shaped popover. setWindowShape picks the side for the arrow, enlarges
 * the window by the arrow's size, shifts the child controls off that side and stores the outline
 * in windowFigureShape, which paintEvent fills and strokes. displayPopoverAt colours and places
 * the window the first time, and on later calls only moves it. While the window is shown it
 * filters every application event, and it closes on a press in another window or when the program
 * is deactivated.
 */
#include "controls/GSPopoverWindow.h"

#include "platform/Anchor.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

GSPopoverWindow::GSPopoverWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    // With a translucent background, everything outside the painted outline stays see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    // The default sources query the live screens on each call, and index n refers to the same
    // screen in both lists.
    screenAreas = [] {
        QList<QRect> areas;
        for (QScreen* screen : QGuiApplication::screens())
            areas.append(screen->availableGeometry());
        return areas;
    };
    screenBounds = [] {
        QList<QRect> bounds;
        for (QScreen* screen : QGuiApplication::screens())
            bounds.append(screen->geometry());
        return bounds;
    };
}

namespace
{
const char* const LockProperty = "popoverLocks";
} // namespace

void GSPopoverWindow::setLocks(QWidget* control, int locks)
{
    if (control)
        control->setProperty(LockProperty, locks);
}

int GSPopoverWindow::locks(const QWidget* control)
{
    if (!control)
        return 0;
    const QVariant own = control->property(LockProperty);
    // A control's own property wins over what Anchor reports, and a null control has no locks.
    return own.isValid() ? own.toInt() : int(Anchor::locks(control));
}

QColor GSPopoverWindow::balloonColor(const QColor& fill, double colorChange)
{
    // Pure black cannot be darkened by division, so it gets a fixed dark grey. Any other fill has
    // each channel divided by colorChange: 200 / 1.1 = 181.8 becomes 181.
    if (fill.valueF() == 0)
        return QColor(25, 25, 25);
    return QColor(int(fill.red() / colorChange), int(fill.green() / colorChange), int(fill.blue() / colorChange));
}

int GSPopoverWindow::ScreenFromXY(int x, int y) const
{
    const QList<QRect> bounds = screenBounds();
    // Screens are tried in order, so a point on the shared edge of two screens matches the
    // lower-numbered one. A point on no screen gives -1.
    for (int n = 0; n < bounds.size(); ++n)
    {
        const QRect& r = bounds.at(n);
        // Every edge included, the far ones too (Left + Width).
        if (r.left() <= x && x <= r.left() + r.width() && r.top() <= y && y <= r.top() + r.height())
            return n;
    }
    return -1;
}

void GSPopoverWindow::offsetControls(int dx, int dy)
{
    const QObjectList children = this->children();
    for (QObject* child : children)
    {
        auto* control = qobject_cast<QWidget*>(child);
        if (!control || control->isWindow())
            continue;
        const int lock = locks(control);
        QPoint pos = control->pos();
        // A control locked to both left and right keeps its x. One locked to both top and bottom
        // moves by half of dy, truncated toward zero.
        if (!((lock & LockLeft) && (lock & LockRight)))
            pos.rx() += dx;
        if ((lock & LockTop) && (lock & LockBottom))
            pos.setY(int(pos.y() + dy / 2.0));
        else
            pos.ry() += dy;
        control->move(pos);
    }
}

QList<QPoint> GSPopoverWindow::setWindowShape(int x, int y, int c)
{
    const int p = pointerSize;
    const int r = radius;
    QList<QPoint> result;

    // The screen's available area; the point is measured from its top-left corner, so a screen
    // that does not start at (0, 0) gets the same placement as the main one.
    const QList<QRect> areas = screenAreas();
    int n = ScreenFromXY(x, y);
    if (n < 0 || n >= areas.size())
        n = 0; // a point on no screen: use the main one
    const QRect area = areas.isEmpty() ? QRect(0, 0, 1440, 900) : areas.at(n);
    const double sw = area.width();
    const double sh = area.height();
    const int lx = x - area.left();
    const int ly = y - area.top();

    const double W = width();
    const double H = height();

    // A point near the top puts the arrow on top, with the body hanging below. A point near the
    // bottom puts it at the bottom. Otherwise the arrow goes left or right, by which half of the
    // screen the point is in. A c of 0..3 overrides the choice.
    int side;
    if (ly < H / 2)
        side = 0;
    else if (ly > sh - H / 2)
        side = 2;
    else if (lx < sw / 2)
        side = 3;
    else
        side = 1;
    if (c >= 0 && c <= 3)
        side = c;

    // offset slides the window along the arrow's edge and the arrow the other way, so the tip
    // still meets the point. It is capped at size / 2.15. For a top arrow with W = 200 and lx =
    // 50: max(-100, -93.02) gives -93, the window starts at x 43 and the tip sits 7 px in.
    int offset = 0;
    if (side == 1 || side == 3)
    {
        if (ly < H / 2)
            offset = int(std::max(ly - H / 2, -H / 2.15));
        else if (ly > sh - H / 2)
            offset = int(std::min(ly - (sh - H / 2), H / 2.15));
    }
    else
    {
        if (lx < W / 2)
            offset = int(std::max(lx - W / 2 - 50, -W / 2.15));
        else if (lx > sw - W / 2)
            offset = int(std::min(lx - (sw - W / 2) + 50, W / 2.15));
    }

    QPoint c0{0, 0};
    QPoint c1{int(W), 0};
    QPoint c2{int(W), int(H)};
    QPoint c3{0, int(H)};
    const QPoint down(0, p);
    const QPoint right(p, 0);
    // Top and left arrows lie before the body, so those cases move the body corners and the
    // children by p. The first result point is the window's top-left on screen. For W 200, H 100
    // and a top arrow at (700, 30), the window goes to (600, 30) at 200 by 115.
    switch (side)
    {
    case 0:
        c0 += down;
        c1 += down;
        c2 += down;
        c3 += down;
        resize(int(W), int(H) + p);
        offsetControls(0, p);
        result.append(QPoint(int(x - W / 2 - offset), y));
        break;
    case 1:
        resize(int(W) + p, int(H));
        result.append(QPoint(x - (int(W) + p), int(y - H / 2 - offset)));
        break;
    case 2:
        resize(int(W), int(H) + p);
        result.append(QPoint(int(x - W / 2 - offset), y - (int(H) + p)));
        break;
    default:
        c0 += right;
        c1 += right;
        c2 += right;
        c3 += right;
        resize(int(W) + p, int(H));
        offsetControls(p, 0);
        result.append(QPoint(x, int(y - H / 2 - offset)));
        break;
    }

    // The outline runs clockwise from just below the top-left corner, with a quadratic curve of
    // radius r at each corner and the arrow spliced into its side. After that, result holds the
    // arrow's three points, then the body's top-left and bottom-right corners, in window
    // coordinates.
    auto shape = std::make_unique<GSFigureShape>();
    shape->FillColor = windowColor;
    shape->BorderColor = windowColor;
    auto arrow = [&](QPoint a, QPoint tip, QPoint b) {
        result.append(a);
        result.append(tip);
        result.append(b);
        shape->AddLineTo(a.x(), a.y());
        shape->AddLineTo(tip.x(), tip.y());
        shape->AddLineTo(b.x(), b.y());
    };
    shape->addquad(c0.x(), c0.y() + r, c0.x() + r, c0.y(), c0.x(), c0.y());
    if (side == 0)
    {
        const double m = (c0.x() + c1.x()) / 2.0;
        arrow(QPoint(int(m - p / 2.0 + offset), c0.y()), QPoint(int(m + offset), c0.y() - p),
              QPoint(int(m + p / 2.0 + offset), c0.y()));
    }
    shape->AddLineTo(c1.x() - r, c1.y());
    shape->AddQuadTo(c1.x(), c1.y() + r, c1.x(), c1.y());
    if (side == 1)
    {
        const double m = (c1.y() + c2.y()) / 2.0;
        arrow(QPoint(c1.x(), int(m - p / 2.0 + offset)), QPoint(c1.x() + p, int(m + offset)),
              QPoint(c1.x(), int(m + p / 2.0 + offset)));
    }
    shape->AddLineTo(c2.x(), c2.y() - r);
    shape->AddQuadTo(c2.x() - r, c2.y(), c2.x(), c2.y());
    if (side == 2)
    {
        const double m = (c2.x() + c3.x()) / 2.0;
        arrow(QPoint(int(m + p / 2.0 + offset), c2.y()), QPoint(int(m + offset), c2.y() + p),
              QPoint(int(m - p / 2.0 + offset), c2.y()));
    }
    shape->AddLineTo(c3.x() + r, c3.y());
    shape->AddQuadTo(c3.x(), c3.y() - r, c3.x(), c3.y());
    if (side == 3)
    {
        const double m = (c3.y() + c0.y()) / 2.0;
        arrow(QPoint(c3.x(), int(m + p / 2.0 + offset)), QPoint(c3.x() - p, int(m + offset)),
              QPoint(c3.x(), int(m - p / 2.0 + offset)));
    }
    shape->AddLineTo(c0.x(), c0.y() + r);
    result.append(c0);
    result.append(c2);
    windowFigureShape = std::move(shape);
    update();
    return result;
}

void GSPopoverWindow::displayPopoverAt(int x, int y, int c)
{
    // The colour is set first because setWindowShape copies windowColor into the new shape.
    windowColor = balloonColor(QApplication::palette().color(QPalette::Window), colorChange);
    // Once shaped, the window keeps its side and size. Later calls only move it by the same offset
    // from the new point, so the arrow tip follows that point.
    if (windowFigureShape && upperLeftOffset)
    {
        move(x + upperLeftOffset->x(), y + upperLeftOffset->y());
        return;
    }
    const QList<QPoint> pts = setWindowShape(x, y, c);
    upperLeftOffset = QPoint(pts.at(0).x() - x, pts.at(0).y() - y);
    move(pts.at(0));
    show();
    raise();
    activateWindow();
}

void GSPopoverWindow::paintEvent(QPaintEvent*)
{
    // Nothing is drawn before the first setWindowShape.
    if (!windowFigureShape)
        return;
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing, true);
    g.fillPath(windowFigureShape->path(), windowFigureShape->FillColor);
    g.strokePath(windowFigureShape->path(), QPen(windowFigureShape->BorderColor, 1));
}

void GSPopoverWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Every press in the program passes here first while the popover is up.
    qApp->installEventFilter(this);
}

void GSPopoverWindow::hideEvent(QHideEvent* event)
{
    // The filter exists only while the window is shown, which matches the install in showEvent.
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

bool GSPopoverWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ApplicationDeactivate) {
        close();
    } else if ((type == QEvent::MouseButtonPress || type == QEvent::NonClientAreaMouseButtonPress)
               && watched->isWidgetType()) {
        // A press in one of our own windows (a field's menu, say) is no click elsewhere; the
        // press itself still goes where it was aimed.
        bool ours = false;
        // Walks from the pressed widget's window up through each parent's window. A window opened
        // by the popover's own controls has the popover on this chain, so pressing in it keeps the
        // popover open.
        for (const QWidget* w = static_cast<QWidget*>(watched)->window(); w && !ours;
             w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
            ours = w == this;
        if (!ours)
            close();
    }
    return QWidget::eventFilter(watched, event);
}

void GSPopoverWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // Close once it has been the active window and no longer is: a click elsewhere dismisses it.
    if (isActiveWindow())
        m_wasActive = true;
    else if (m_wasActive)
        close();
}
