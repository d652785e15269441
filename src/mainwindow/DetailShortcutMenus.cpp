/*
 * Builds and runs the shortcut menus of the DNS and logins grids. Each show method builds its
 * items with menuItems and passes them to choose, which either asks the chooseItem seam or opens a
 * popup at the cursor. The callback then writes the chosen text into column 0 of the grid's
 * current row and writes the grid back to the shown domain. Choosing the edit item instead opens
 * the shortcut editor and marks the window changed.
 */
#include "mainwindow/DetailShortcutMenus.h"

#include "controls/dclistbox.h"
#include "mainwindow/DetailGrids.h"
#include "mainwindow/winMain.h"
#include "platform/editFieldSelector.h"
#include "platform/MenuLabel.h"
#include "platform/PopupMenu.h"
#include "store/Globals.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

namespace {

const QString DnsHeading = QStringLiteral("DNS Entry Shortcuts");
const QString DnsEdit = QStringLiteral("Edit DNS Shortcuts List\u2026");
const QString LoginsHeading = QStringLiteral("Login Shortcuts");
const QString LoginsEdit = QStringLiteral("Edit Logins Shortcuts List\u2026");

} // namespace

DetailShortcutMenus::DetailShortcutMenus(winMain* window)
    : QObject(window)
    , m_window(window)
{}

QStringList
DetailShortcutMenus::menuItems(const QString& heading, const QStringList& shortcuts, const QString& editItem)
{
    QStringList items{heading};
    // mid(1) drops element 0, so {"x", "A", "B"} gives heading, A, B, "-", edit: five items, with
    // A and B at indices 1 and 2.
    items << shortcuts.mid(1);
    items << QStringLiteral("-") << editItem;
    return items;
}

void DetailShortcutMenus::choose(const QStringList& items, const std::function<void(const QString&)>& run)
{
    if (chooseItem) {
        run(chooseItem(items));
        return;
    }
    QMenu menu(m_window);
    // menuItems always puts the "-" second to last, so with five items index 3 becomes a separator
    // and the edit item stays at index 4.
    const int separator = int(items.size()) - 2;
    for (int i = 0; i < items.size(); ++i) {
        if (i == separator) {
            menu.addSeparator();
            continue;
        }
        // A shortcut as long as a pasted page would make the menu wider than the screen: only
        // its label is shortened, and the choice is the item's whole text.
        QAction* action = menu.addAction(MenuLabel::forText(items.at(i), menu.font()));
        // The index is stored rather than the label, so the callback gets the item's full text
        // back even when MenuLabel shortened what is shown.
        action->setData(i);
        action->setEnabled(i != 0); // the heading
    }
    PopupMenu::exec(menu, QCursor::pos(), [&items, &run](const QAction* chosen) {
        run(items.value(chosen->data().toInt()));
    });
}

void DetailShortcutMenus::showDnsMenu()
{
    choose(menuItems(DnsHeading, Globals::DNS, DnsEdit), [this](const QString& chosen) {
        if (chosen.isEmpty())
            return;
        // The comparison ignores case, so a saved shortcut whose text equals the edit caption
        // opens the editor instead of filling the row.
        if (chosen.compare(DnsEdit, Qt::CaseInsensitive) == 0) {
            editShortcuts(QStringLiteral("DNS"));
            return;
        }
        DetailGrids* grids = m_window->detailGrids();
        dclistbox* box = grids->box(DetailGrids::Dns);
        const int row = box->ListIndex();
        if (row < 0)
            return; // no row to put it in
        // Only column 0 changes; writeBack then copies the whole grid into the shown domain.
        box->setCell(row, 0, chosen);
        grids->writeBack(DetailGrids::Dns);
    });
}

void DetailShortcutMenus::showLoginsMenu()
{
    choose(menuItems(LoginsHeading, Globals::logins, LoginsEdit), [this](const QString& chosen) {
        if (chosen.isEmpty())
            return;
        if (chosen.compare(LoginsEdit, Qt::CaseInsensitive) == 0) {
            editShortcuts(QStringLiteral("Logins"));
            return;
        }
        DetailGrids* grids = m_window->detailGrids();
        dclistbox* box = grids->box(DetailGrids::Logins);
        const int row = box->ListIndex();
        if (row < 0)
            return;
        box->setCell(row, 0, chosen);
        // A control panel login is usually the FTP account: fill it in when the row has none.
        if (chosen.compare(QLatin1String("cPanel"), Qt::CaseInsensitive) == 0 && box->Cell(row, 1).isEmpty() &&
            grids->password(DetailGrids::Logins, row).isEmpty()) {
            // This runs only when both the row's column 1 and its password are empty, so nothing
            // the row already holds is overwritten.
            box->setCell(row, 1, m_window->fldUsername()->text());
            grids->setPassword(DetailGrids::Logins, row, m_window->fldPassword()->text());
        }
        grids->writeBack(DetailGrids::Logins);
    });
}

void DetailShortcutMenus::editShortcuts(const QString& mode)
{
    m_window->openShortcutEditor(mode);
    m_window->changed = true;
}
