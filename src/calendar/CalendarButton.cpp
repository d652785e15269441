/*
 * Paints one picker cell and reports left presses. The owning grid sets caption, isToday and
 * isSelected and then calls update.
 */
#include "calendar/CalendarButton.h"

#include <QMouseEvent>
#include <QPainter>

CalendarButton::CalendarButton(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void CalendarButton::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    const int w = width(), h = height();
    // Selected wins over today: it is drawn last.
    if (isToday)
        g.fillRect(0, 0, w - 1, h - 2, QColor(0x7B7B7B));
    if (isSelected)
        g.fillRect(0, 0, w - 1, h - 2, QColor(0x2FACE2));
    const QColor ink(0xFFFEFE);
    g.setPen(ink);
    g.drawRect(0, 0, w - 2, h - 2); // a 35 x 29 outline; neighbours share their edges
    if (caption.isEmpty())
        return;
    QFont font = g.font();
    font.setPixelSize(15);
    g.setFont(font);
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(caption);
    // The text is centred horizontally by its measured advance. The baseline is fixed at y = 20
    // rather than taken from the font.
    g.drawText(QPointF(w / 2.0 - textWidth / 2.0, 20), caption);
}

void CalendarButton::mousePressEvent(QMouseEvent* event)
{
    // Only the left button counts; a right or middle press picks nothing.
    if (event->button() == Qt::LeftButton)
        emit pressed();
}
