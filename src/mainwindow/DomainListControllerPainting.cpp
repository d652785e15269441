/*
 * Paints the domain list's rows. paintBackground layers a grey base, then a lighter grey for
 * inactive rows, then the red row colour for expired ones. paintText draws an icon in Name cells
 * and darkens the text of inactive rows. Both return false in every case.
 */
#include "mainwindow/DomainListController.h"

#include "domain/DomainRow.h"
#include "platform/ListBox.h"
#include "platform/Pictures.h"
#include "store/Globals.h"

#include <QPainter>

// The domain rows' look: grey, inactive and expired backgrounds, the row icon, inactive text.

bool DomainListController::paintBackground(ListBoxGraphics& g, int row, int) const
{
    // The base is filled before the range check, so a cell past the last row still gets the grey
    // background.
    g.ForeColor = Globals::getGreyRowColor();
    g.fillRect(0, 0, g.Width, g.Height);
    if (row < 0 || row >= m_list->ListCount())
        return false;
    if (DomainRow::isInactive(*m_list, row)) {
        g.ForeColor = QColor(0xB9, 0xB9, 0xB9);
        g.fillRect(0, 0, g.Width, g.Height);
    }
    // The last fill wins, so an expired row shows red even when it is also inactive.
    if (DomainRow::isExpired(*m_list, row)) {
        g.ForeColor = Globals::getRedRowColor();
        g.fillRect(0, 0, g.Width, g.Height);
    }
    return false;
}

bool DomainListController::paintText(ListBoxGraphics& g, int row, int column) const
{
    if (column == DomainRow::Name && g.painter) {
        const QPixmap& icon = item2x();
        if (!icon.isNull())
            g.painter->drawPixmap(QRect(3, 2, 20, 20), icon);
    }
    // A selected inactive row keeps the foreground it already has.
    if (row >= 0 && row < m_list->ListCount() && DomainRow::isInactive(*m_list, row) && !m_list->Selected(row))
        g.ForeColor = QColor(0x52, 0x52, 0x52);
    return false;
}
