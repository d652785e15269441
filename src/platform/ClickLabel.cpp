#include "platform/ClickLabel.h"

#include <QMouseEvent>

ClickLabel::ClickLabel(QWidget* parent)
    : ElidedLabel(parent)
{}

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    m_press.press(event, MouseDown);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const std::optional<QPoint> p = m_press.release(event);
    if (!p)
        return ElidedLabel::mouseReleaseEvent(event);
    emit MouseUp(p->x(), p->y());
}

void ClickLabel::leaveEvent(QEvent* event)
{
    ElidedLabel::leaveEvent(event);
    emit MouseExit();
}
