/*
 * Moves a splitter bar and resizes the sibling controls around it. A press records the grip point
 * inside the bar. Each move with a button held turns the pointer's distance from that point into a
 * clamped step and passes it to split. split widens controls before the bar, shifts and narrows
 * those past it, then moves the bar. All geometry is read and written through Anchor.
 */
#include "controls/Splitter.h"

#include "platform/Anchor.h"

#include <QMouseEvent>
#include <QPainter>

Splitter::Splitter(QWidget* parent) : QWidget(parent)
{
    // The bar is transparent: only its grip dots are painted.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

void Splitter::setExempt(const QSet<QWidget*>& verticalOff, const QSet<QWidget*>& verticalOn,
                         const QSet<QWidget*>& horizontal)
{
    m_exemptVerticalOff = verticalOff;
    m_exemptVerticalOn = verticalOn;
    m_exemptHorizontal = horizontal;
}

int Splitter::clampVertical(int dx, int left, int width, int minimum, int maximum)
{
    // Keeps the left edge at or past minimum and the right edge at or before maximum, and the
    // second rule wins if both apply. For left 100, width 5, minimum 170 and dx -50, the result is
    // 70.
    if (left + dx < minimum)
        dx = minimum - left;
    if (left + width + dx > maximum)
        dx = maximum - left - width;
    return dx;
}

int Splitter::clampHorizontal(int dy, int top, int height, int minimum, int maximum, int contentHeight)
{
    if (top + dy < minimum)
        dy = minimum - top;
    // Here maximum is a margin kept below the bar, measured up from contentHeight.
    if (top + height + dy > contentHeight - maximum)
        dy = contentHeight - maximum - top - height;
    return dy;
}

void Splitter::PickCursor()
{
    setCursor(IsVertical() ? Qt::SplitHCursor : Qt::SplitVCursor);
}

void Splitter::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_opened)
    {
        m_opened = true;
        // On first show only, the restore position starts at Minimum and the cursor is set from
        // the bar's shape.
        restorePos = Minimum;
        PickCursor();
    }
}

void Splitter::split(int distance, bool vertical)
{
    QWidget* window = parentWidget();
    if (!window)
        return;
    // In the anchoring's unclamped terms: a control squeezed below 0 by a smaller window must get
    // what it lacks first, or the next resize reads a size that was never there. Squeezed that far
    // its far edge lies before its near one, and the splitter may have passed its near edge: it
    // still lies on the side its far edge is on.
    const QRect bar = Anchor::rect(this); // tests use the bar's place before the move
    // Take a vertical bar at x 200 and a distance of 10. A control at 0 with width 195 widens to
    // 205, and one at 210 with width 300 moves to 220 and narrows to 290.
    auto before = [](int nearEdge, int size, int barEdge) { return nearEdge <= barEdge || nearEdge + size <= barEdge; };
    const QSet<QWidget*>& exempt = vertical ? (moveGroups ? m_exemptVerticalOn : m_exemptVerticalOff)
                                            : m_exemptHorizontal;
    // A copy: resizing may make widgets add or drop children of their own, never of the window,
    // but the walk must not depend on that.
    const QObjectList children = window->children();
    for (QObject* child : children)
    {
        auto* control = qobject_cast<QWidget*>(child);
        if (!control || control == this || control->isWindow() || exempt.contains(control))
            continue;
        const QRect r = Anchor::rect(control);
        if (vertical)
        {
            // Without moveGroups, only controls lying within the bar's vertical span take part.
            if (!moveGroups && !(r.top() >= bar.top() && r.top() + r.height() <= bar.top() + bar.height()))
                continue;
            if (before(r.left(), r.width(), bar.left()))
                Anchor::setRect(control, QRect(r.left(), r.top(), r.width() + distance, r.height()));
            else
                Anchor::setRect(control, QRect(r.left() + distance, r.top(), r.width() - distance, r.height()));
        }
        else
        {
            if (!(r.left() >= bar.left() && r.left() + r.width() <= bar.left() + bar.width()))
                continue;
            if (before(r.top(), r.height(), bar.top()))
                Anchor::setRect(control, QRect(r.left(), r.top(), r.width(), r.height() + distance));
            else
                Anchor::setRect(control, QRect(r.left(), r.top() + distance, r.width(), r.height() - distance));
        }
    }
    // The bar moves last, from the place read before the loop.
    Anchor::setRect(this, vertical ? bar.translated(distance, 0) : bar.translated(0, distance));
}

void Splitter::VerticalSplit(int dx)
{
    split(dx, true);
}

void Splitter::HorizontalSplit(int dy)
{
    split(dy, false);
}

void Splitter::ToggleMinimized(bool toMaximum)
{
    // A second toggle undoes the first by splitting back to the saved position.
    if (m_minimized)
    {
        if (IsVertical())
            VerticalSplit(restorePos - x());
        else
            HorizontalSplit(restorePos - y());
        m_minimized = false;
        return;
    }
    const QWidget* window = parentWidget();
    if (IsVertical())
    {
        restorePos = x();
        const int w = window ? window->width() : 0;
        // toMaximum puts the bar's far edge Maximum short of the window's edge. Otherwise the bar
        // moves to Minimum.
        VerticalSplit(toMaximum ? w - Maximum - x() - width() : Minimum - x());
    }
    else
    {
        restorePos = y();
        const int h = window ? window->height() : 0;
        HorizontalSplit(toMaximum ? h - Maximum - y() - height() : Minimum - y());
    }
    m_minimized = true;
}

void Splitter::paintEvent(QPaintEvent*)
{
    if (!drawHandle || !window()->isActiveWindow() || !isEnabled())
        return;
    QPainter g(this);
    const int cx = width() / 2;
    const int cy = height() / 2;
    // Each dot is a dark pixel with a white one below and to its right. Five dots form a line
    // along the bar.
    auto dot = [&g](int x, int y) {
        g.setPen(QColor(51, 51, 51));
        g.drawPoint(x, y);
        g.setPen(QColor(255, 255, 255));
        g.drawPoint(x + 1, y + 1);
    };
    dot(cx, cy);
    if (IsVertical())
    {
        dot(cx, cy - 4);
        dot(cx, cy - 8);
        dot(cx, cy + 4);
        dot(cx, cy + 8);
    }
    else
    {
        dot(cx + 4, cy);
        dot(cx + 8, cy);
        dot(cx - 4, cy);
        dot(cx - 8, cy);
    }
}

void Splitter::mousePressEvent(QMouseEvent* event)
{
    // A right-button press keeps the old anchor but is still accepted.
    if (event->button() != Qt::RightButton)
    {
        const QPoint p = event->position().toPoint();
        mXAnchor = p.x();
        mYAnchor = p.y();
    }
    event->accept();
}

void Splitter::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton)
        return;
    const QPoint p = event->position().toPoint();
    if (IsVertical())
    {
        // The pointer position is relative to the bar, which moves with each step, so the anchor
        // stays under the grip.
        VerticalSplit(clampVertical(p.x() - mXAnchor, x(), width(), Minimum, Maximum));
    }
    else
    {
        const int h = parentWidget() ? parentWidget()->height() : 0;
        HorizontalSplit(clampHorizontal(p.y() - mYAnchor, y(), height(), Minimum, Maximum, h));
    }
    m_minimized = false;
}

void Splitter::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    emit MouseUp(p.x(), p.y());
}

void Splitter::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    emit MouseEnter();
}

void Splitter::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Repaints so the grip appears or vanishes with activation and enabling, both of which
    // paintEvent checks.
    if (event->type() == QEvent::ActivationChange || event->type() == QEvent::EnabledChange)
        update();
}
