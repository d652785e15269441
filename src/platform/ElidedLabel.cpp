/*
 * Paints the label's text within a room inside the margins. When elision is on, the text is
 * shortened to that room, which also ends before a visible sibling of the same parent; otherwise
 * plain QLabel painting is used.
 */
#include "platform/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent)
{}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{}

void ElidedLabel::setElided(bool on)
{
    m_elided = on;
    update();
}

void ElidedLabel::keepClearOf(QWidget* sibling)
{
    m_clearOf = sibling;
    update();
}

QRect ElidedLabel::textRect() const
{
    QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    if (m_clearOf && m_clearOf->isVisible() && m_clearOf->parentWidget() == parentWidget()) {
        // Both share a parent, so the difference of their x values is the sibling's left edge in
        // label coordinates: sibling at 150, label at 100 gives 50, so the room ends at 49.
        const int clearLeft = m_clearOf->x() - x();
        if (clearLeft < room.right() + 1)
            room.setRight(clearLeft - 1);
    }
    return room;
}

int ElidedLabel::textRoom() const
{
    // A sibling left of the margin makes the width negative.
    return qMax(0, textRect().width());
}

QString ElidedLabel::shownText() const
{
    if (!m_elided)
        return text();
    return fontMetrics().elidedText(text(), Qt::ElideRight, textRoom());
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    const QString shown = shownText();
    // False while a sibling narrows the room; QLabel would then draw text under it even when it
    // fits.
    const bool wholeRoom = textRect().width() == contentsRect().width() - 2 * margin();
    if (!m_elided || (shown == text() && wholeRoom)) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const int flags = int(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextSingleLine;
    style()->drawItemText(&painter, textRect(), flags, palette(), isEnabled(), shown, foregroundRole());
}
