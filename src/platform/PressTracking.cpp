/*
 * Remembers whether the hook took a mouse press, so a later release reports its point only for a
 * taken press and then ends it.
 */
#include "platform/PressTracking.h"

#include <QMouseEvent>

void PressTracking::press(QMouseEvent* event, const std::function<bool(int x, int y)>& mouseDown)
{
    const QPoint p = event->position().toPoint();
    m_active = mouseDown && mouseDown(p.x(), p.y());
    if (m_active)
        event->accept();
    else
        event->ignore();
}

std::optional<QPoint> PressTracking::release(QMouseEvent* event)
{
    if (!m_active)
        return std::nullopt;
    m_active = false;
    return event->position().toPoint();
}
