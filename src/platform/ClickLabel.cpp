#include "platform/ClickLabel.h"

#include <QMouseEvent>
#include <QPointer>

ClickLabel::ClickLabel(QWidget* parent)
    : ElidedLabel(parent)
{}

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    m_leftDuringPress = false;
    m_press.press(event, MouseDown);
}

// The label holds the mouse from a taken press to its release, and no leave comes meanwhile:
// the move that first takes the pointer off it is the leaving. Coming back brings nothing back.
void ClickLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_press.active() || m_leftDuringPress)
        return ElidedLabel::mouseMoveEvent(event);
    const QPoint p = event->position().toPoint();
    if (p.x() >= 0 && p.x() <= width() && p.y() >= 0 && p.y() <= height())
        return;
    m_leftDuringPress = true;
    emit MouseExit();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const std::optional<QPoint> p = m_press.release(event);
    if (!p)
        return ElidedLabel::mouseReleaseEvent(event);
    // A question the release opens takes the pointer from the label; that is no leaving of it,
    // and the release handler sets the label's look once the answer is in.
    const QPointer<ClickLabel> self(this);
    m_releasing = true;
    emit MouseUp(p->x(), p->y());
    if (self)
        m_releasing = false;
}

void ClickLabel::leaveEvent(QEvent* event)
{
    ElidedLabel::leaveEvent(event);
    if (!m_releasing)
        emit MouseExit();
}
