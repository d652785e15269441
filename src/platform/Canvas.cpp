/*
 * Relays a widget's painting and mouse events to its host. Painting draws the backdrop and then
 * calls the Paint hook. A press goes through PressTracking to the MouseDown hook, and drags and
 * the release are emitted as signals only for a press the hook took.
 */
#include "platform/Canvas.h"

#include <QMouseEvent>
#include <QPainter>

Canvas::Canvas(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
}

void Canvas::setBackdrop(const QPixmap& picture)
{
    m_backdrop = picture;
    update();
}

void Canvas::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Open is emitted only on the first show. Showing the canvas again after a hide emits nothing.
    if (!m_opened) {
        m_opened = true;
        emit Open();
    }
}

void Canvas::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    if (!m_backdrop.isNull())
        g.drawPixmap(0, 0, m_backdrop);
    if (Paint)
        Paint(g);
}

void Canvas::mousePressEvent(QMouseEvent* event)
{
    m_press.press(event, MouseDown);
}

void Canvas::mouseMoveEvent(QMouseEvent* event)
{
    // Drags are reported only while a taken press is being tracked. Other moves go to QWidget as
    // usual.
    if (!m_press.active())
        return QWidget::mouseMoveEvent(event);
    const QPoint p = event->position().toPoint();
    emit MouseDrag(p.x(), p.y());
}

void Canvas::mouseReleaseEvent(QMouseEvent* event)
{
    const std::optional<QPoint> p = m_press.release(event);
    // A release that belongs to no taken press is left to QWidget's handling.
    if (!p)
        return QWidget::mouseReleaseEvent(event);
    emit MouseUp(p->x(), p->y());
}

void Canvas::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    emit MouseEnter();
}

void Canvas::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    emit MouseExit();
}
