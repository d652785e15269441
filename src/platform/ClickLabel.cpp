#include "platform/ClickLabel.h"

#include <QMouseEvent>

ClickLabel::ClickLabel(QWidget* parent)
    : QLabel(parent)
{}

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    m_tracking = MouseDown && MouseDown(p.x(), p.y());
    if (m_tracking)
        event->accept();
    else
        event->ignore();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_tracking)
        return QLabel::mouseReleaseEvent(event);
    m_tracking = false;
    const QPoint p = event->position().toPoint();
    emit MouseUp(p.x(), p.y());
}

void ClickLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    emit MouseExit();
}
