/*
 * Paints the scanner's status rows. Every cell first gets the same appearance-based background.
 * Column 0 then gets an up or down picture, and the base class draws the text beside it.
 */
#include "scanner/StatusListDelegate.h"

#include "platform/Pictures.h"
#include "store/Globals.h"

#include <QPainter>

void StatusListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->fillRect(option.rect, rowColor());
    QStyleOptionViewItem opt = option;
    if (index.column() == 0) {
        // A row counts as down only when its Status cell reads "Offline", in any letter case. Any
        // other status shows the up picture.
        const bool down = index.sibling(index.row(), 1).data().toString().compare(QLatin1String("Offline"),
                                                                                  Qt::CaseInsensitive) == 0;
        const QPixmap& picture = down ? itemDown() : itemUp();
        painter->drawPixmap(QRect(option.rect.topLeft(), QSize(22, 22)), picture);
        // The text is shifted right by 25 px: the 22 px picture plus a 3 px gap.
        opt.rect.setLeft(opt.rect.left() + 25);
    }
    QStyledItemDelegate::paint(painter, opt, index);
}

QSize StatusListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // A fixed 23 px row height keeps the 22 px picture inside the row whatever the font's height.
    size.setHeight(23);
    return size;
}

QColor StatusListDelegate::rowColor()
{
    return Globals::isDarkAppearance() ? QColor(0x00, 0x15, 0x24) : QColor(0xDE, 0xDF, 0xE4);
}

QString StatusListDelegate::plainToolTip(const QString& text)
{
    // toHtmlEscaped turns markup characters into entities, and white-space:pre keeps ping's line
    // breaks and column spacing.
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}
