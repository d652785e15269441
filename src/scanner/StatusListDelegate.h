#pragma once

#include <QStyledItemDelegate>

// Paints the scanner's status rows: one background for every row (by the appearance, asked at
// each paint), the up or down picture in front of the domain name, then the text.
class StatusListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static QColor rowColor();
    // A tool tip that shows text exactly as it is: outside text (ping's output) never becomes markup.
    static QString plainToolTip(const QString& text);
};
