/*
 * Forwards the events of the main window's six detail grids (e-mail, logins, databases, DNS,
 * sub-domains, owner) to the one shared m_detailGrids object, each handler passing its
 * DetailGrids::Grid so the per-grid code stays one line. Key presses go through
 * m_detailGrids->keys(), and the write-back timers call writeBack for their own grid. Every grid's
 * background paint shares paintGridStripe, and bindGridBars wires the bars and "+"/"-" labels of
 * five grids, the owner grid having none. The logins and DNS grids draw a triangle at the start of
 * each row; a click there selects the row, then queues its shortcut menu.
 */
#include "store/Globals.h"
#include "controls/AutoButton.h"
#include "controls/dclistbox.h"
#include "mainwindow/DetailGridKeys.h"
#include "mainwindow/DetailGrids.h"
#include "mainwindow/GridLinks.h"
#include "mainwindow/winMain.h"
#include "platform/Canvas.h"
#include "platform/ClickLabel.h"
#include "platform/ClipboardGuard.h"
#include "platform/ListBox.h"
#include "platform/ModeTimer.h"
#include "platform/OpenUrl.h"
#include "platform/Pictures.h"
#include "platform/PopupMenu.h"
#include "platform/UserMessages.h"

#include <QCursor>
#include <QMenu>
#include <QPainter>

namespace
{

// Every grid stripes its even rows grey; the odd ones keep the list's own background.
bool paintGridStripe(ListBoxGraphics& g, int row)
{
    // Rows 0, 2, 4… get the whole cell rectangle filled; rows 1, 3… are left untouched.
    if (row % 2 == 0) {
        g.ForeColor = Globals::getGreyRowColor();
        g.fillRect(0, 0, g.Width, g.Height);
    }
    // Returns false for striped and plain rows alike.
    return false;
}

} // namespace

// The "+" and "-" labels under the grids take a press only while a domain is shown in them
// (several selected domains show none).
bool winMain::gridLabelMouseDown(QLabel* label)
{
    // A negative ListIndex() means no single domain is selected, and an empty recordId means the
    // grids hold no record; either way the press is refused and the label never looks pressed.
    if (m_boxDomains->ListIndex() < 0 || m_detailGrids->recordId().isEmpty())
        return false;
    // The pressed look set here is cleared by the MouseUp and MouseExit handlers that
    // bindGridLabel connects.
    setLabelPressed(label, true);
    return true;
}

// The bars under the grids and their "+" and "-" labels behave alike for every grid.
void winMain::bindGridBars()
{
    // One entry per bar: the canvas to paint, its "-" and "+" labels, and the grid they act on.
    struct GridBar
    {
        Canvas* bar;
        ClickLabel* minus;
        ClickLabel* plus;
        DetailGrids::Grid grid;
    };
    // Five entries; the owner grid has no bar and no labels here.
    const GridBar bars[] = {
        {m_emailActionBar, m_btnDeleteGroup, m_btnAddGroup, DetailGrids::Emails},
        {m_loginsActionBar, m_btnDeleteLogin, m_btnAddLogin, DetailGrids::Logins},
        {m_DBActionBar, m_btnDeleteDB, m_btnAddDB, DetailGrids::Databases},
        {m_subdomainsActionBar, m_btnDeleteGroup11, m_btnAddGroup11, DetailGrids::Subdomains},
        {m_DNSActionBar, m_btnDeleteDNS, m_btnAddDNS, DetailGrids::Dns},
    };
    for (const GridBar& b : bars) {
        // The paint lambda captures this pointer rather than b, because b refers into the local
        // array, which is gone once bindGridBars returns.
        Canvas* bar = b.bar;
        bar->Paint = [bar](QPainter& g) {
            // Black in dark appearance, otherwise the fixed colour, filling the whole bar.
            g.fillRect(bar->rect(), Globals::isDarkAppearance() ? QColor(Qt::black) : QColor(0x959595));
        };
        // Copied out of b so that both label lambdas hold their own grid value.
        const DetailGrids::Grid grid = b.grid;
        // "-" goes through the keys helper's removeWithMinus, while "+" goes straight to addRow.
        bindGridLabel(b.minus, [this, grid] { m_detailGrids->keys()->removeWithMinus(grid); });
        bindGridLabel(b.plus, [this, grid] { m_detailGrids->addRow(grid); });
    }
}

// A grid's "+" or "-": pressed while a domain is shown, clicked by a release over it; the press
// ends with the release wherever it happens, or as soon as the pointer leaves the label.
void winMain::bindGridLabel(ClickLabel* label, std::function<void()> clicked)
{
    // The returned bool tells the label whether the press was taken.
    label->MouseDown = [this, label](int, int) {
        return gridLabelMouseDown(label);
    };
    // clicked is moved into this lambda, which keeps it for as long as the connection lives.
    connect(label, &ClickLabel::MouseUp, this, [label, clicked = std::move(clicked)](int x, int y) {
        // A release outside the label cancels the click, so clicked is not called.
        if (releaseInside(label, x, y))
            clicked();
        // Reached on every release, so the pressed look always ends here.
        setLabelPressed(label, false);
    });
    connect(label, &ClickLabel::MouseExit, this, [label] { setLabelPressed(label, false); });
}

// A click on a row's triangle fills that row: it is selected first, and the menu opens once the
// click itself is over (a menu inside the press would leave the list mid-click).
void winMain::openShortcutMenuFor(dclistbox* list, int row, void (winMain::*showMenu)())
{
    // Any multi-selection is replaced by this one row, so the menu acts on it.
    list->SelectOnly({row});
    // Queued: showMenu runs from the event loop after the current click handler has returned.
    QMetaObject::invokeMethod(this, showMenu, Qt::QueuedConnection);
}

// The main window's handlers for the credential grids (e-mail, logins, databases) and the record grids (DNS,
// sub-domains, owner).

bool winMain::boxEmails_KeyDown(const QString& key)
{
    // Returns the keys helper's answer unchanged; every grid's KeyDown and CellKeyDown follow this
    // pattern with their own grid value.
    return m_detailGrids->keys()->keyDown(DetailGrids::Emails, key);
}

bool winMain::boxEmails_CellKeyDown(int row, int column, const QString& key)
{
    return m_detailGrids->keys()->cellKeyDown(DetailGrids::Emails, row, column, key);
}

bool winMain::boxEmails_CellBackgroundPaint(ListBoxGraphics& g, int row, int)
{
    return paintGridStripe(g, row);
}

void winMain::boxEmails_CellDoubleClick(int row, int column)
{
    m_detailGrids->cellDoubleClick(DetailGrids::Emails, row, column);
}

bool winMain::boxEmails_DoubleClick()
{
    return false;
}

void winMain::boxEmails_Change()
{
    // ListIndex() is negative when no row is selected; the button's state and its tool tip follow
    // it.
    const int row = m_boxEmails->ListIndex();
    if (row >= 0) {
        m_btnEmailThis->enableMe();
        m_btnEmailThis->setToolTip(QStringLiteral("Send an email to ") + m_boxEmails->Cell(row, 0));
    } else {
        m_btnEmailThis->disableMe();
        m_btnEmailThis->setToolTip(QStringLiteral("Select an email address to send a message"));
    }
}

void winMain::boxEmails_CellLostFocus(int row, int column)
{
    m_detailGrids->cellLostFocus(DetailGrids::Emails, row, column);
}

void winMain::boxEmails_CellTextChange(int row, int column)
{
    m_detailGrids->cellTextChange(DetailGrids::Emails, row, column);
}

void winMain::boxEmails_CellGotFocus(int row, int column)
{
    m_detailGrids->cellGotFocus(DetailGrids::Emails, row, column);
}

bool winMain::boxEmails_DragReorderRows(int, int)
{
    // m_detailGrids is told only after the rows have moved; false is returned in every case.
    m_detailGrids->rowsReordered(DetailGrids::Emails);
    return false;
}

void winMain::boxEmails_GotFocus()
{
    // Every grid's GotFocus clears listFocus in the same way.
    listFocus = false;
}

void winMain::boxEmails_EnableMenuItems()
{
    m_boxEmails->enableEditItems();
}

void winMain::btnEmailThis_MouseEnter() {}


void winMain::btnEmailThis_Action()
{
    // Only one plain address goes to the mail program, never a query or a list.
    const int row = m_boxEmails->ListIndex();
    // With no row selected, an empty string goes to mailtoUrl; an invalid result beeps instead of
    // opening anything.
    const QUrl url = GridLinks::mailtoUrl(row >= 0 ? m_boxEmails->Cell(row, 0) : QString());
    if (url.isValid())
        OpenUrl::open(url);
    else
        UserMessages::beep();
    // Cleared whether or not a mail program opened, so the button always repaints unpressed.
    clickingEmail = false;
    m_btnEmailThis->update();
}

void winMain::btnEmailThis_MouseExit()
{
    clickingEmail = false;
    m_btnEmailThis->update();
}

void winMain::btnEmailThis_MouseDown()
{
    // A disabled button never shows as pressed.
    if (!m_btnEmailThis->isEnabled())
        return;
    clickingEmail = true;
    m_btnEmailThis->update();
}

void winMain::btnEmailThis_Paint(QPainter& g)
{
    // Above a scale of 1.0, the double-size pixmaps are scaled into the button's rect; otherwise
    // the normal ones are drawn at their own size from the corner.
    if (isRetina() > 1.0f) {
        g.drawPixmap(m_btnEmailThis->rect(), clickingEmail ? emailButtonhl2x() : emailButton2x());
    } else {
        g.drawPixmap(0, 0, clickingEmail ? emailButtonhl() : emailButton());
    }
}

bool winMain::boxLogins_KeyDown(const QString& key)
{
    return m_detailGrids->keys()->keyDown(DetailGrids::Logins, key);
}

bool winMain::boxLogins_CellBackgroundPaint(ListBoxGraphics& g, int row, int)
{
    return paintGridStripe(g, row);
}

void winMain::boxLogins_CellDoubleClick(int row, int column)
{
    m_detailGrids->cellDoubleClick(DetailGrids::Logins, row, column);
}

void winMain::boxLogins_GotFocus()
{
    listFocus = false;
}

void winMain::boxLogins_EnableMenuItems()
{
    m_boxLogins->enableEditItems();
}

bool winMain::boxLogins_DragReorderRows(int, int)
{
    m_detailGrids->rowsReordered(DetailGrids::Logins);
    return false;
}

bool winMain::boxLogins_CellKeyDown(int row, int column, const QString& key)
{
    return m_detailGrids->keys()->cellKeyDown(DetailGrids::Logins, row, column, key);
}

void winMain::boxLogins_CellGotFocus(int row, int column)
{
    m_detailGrids->cellGotFocus(DetailGrids::Logins, row, column);
}

void winMain::boxLogins_CellLostFocus(int row, int column)
{
    m_detailGrids->cellLostFocus(DetailGrids::Logins, row, column);
}

void winMain::boxLogins_CellTextChange(int row, int column)
{
    m_detailGrids->cellTextChange(DetailGrids::Logins, row, column);
}

void winMain::boxLogins_Open()
{
    // Room for the disclosure triangle; the Name heading is shown pressed (ascending).
    m_boxLogins->setColumnTextOffset(0, 15);
    m_boxLogins->setColumnSortDirection(1);
    m_boxLogins->setSortedColumn(0);
}

bool winMain::boxLogins_CellTextPaint(ListBoxGraphics& g, int row, int column)
{
    // Rows at or past ListCount() are empty area and get no triangle; it sits at (-2, 4), inside
    // the 15 pixels that boxLogins_Open sets aside.
    if (row < m_boxLogins->ListCount() && column == 0)
        g.painter->drawPixmap(-2, 4, Globals::isDarkAppearance() ? tridowndarkmode() : tridown());
    return false;
}

bool winMain::boxLogins_CellClick(int row, int column, int x, int)
{
    // The triangle: the first 15 pixels of the Name cell open the login shortcuts.
    if (column == 0 && x <= 14)
        openShortcutMenuFor(m_boxLogins, row, &winMain::showLoginsPopup);
    // False is returned whether or not the menu was queued.
    return false;
}

bool winMain::boxLogins_ContextualClick(int, int column)
{
    // The row menu opens once the click has selected its row.
    if (column == 3)
        m_tmrShowLoginPopup->setMode(ModeTimer::Single);
    return false;
}

void winMain::boxLogins_LostFocus() {}

bool winMain::boxDB_KeyDown(const QString& key)
{
    return m_detailGrids->keys()->keyDown(DetailGrids::Databases, key);
}

bool winMain::boxDB_CellBackgroundPaint(ListBoxGraphics& g, int row, int)
{
    return paintGridStripe(g, row);
}

void winMain::boxDB_CellDoubleClick(int row, int column)
{
    m_detailGrids->cellDoubleClick(DetailGrids::Databases, row, column);
}

void winMain::boxDB_GotFocus()
{
    listFocus = false;
}

void winMain::boxDB_EnableMenuItems()
{
    m_boxDB->enableEditItems();
}

void winMain::boxDB_CellTextChange(int row, int column)
{
    m_detailGrids->cellTextChange(DetailGrids::Databases, row, column);
}

bool winMain::boxDB_DragReorderRows(int, int)
{
    m_detailGrids->rowsReordered(DetailGrids::Databases);
    return false;
}

bool winMain::boxDB_CellKeyDown(int row, int column, const QString& key)
{
    return m_detailGrids->keys()->cellKeyDown(DetailGrids::Databases, row, column, key);
}

void winMain::boxDB_CellGotFocus(int row, int column)
{
    m_detailGrids->cellGotFocus(DetailGrids::Databases, row, column);
}

void winMain::boxDB_CellLostFocus(int row, int column)
{
    m_detailGrids->cellLostFocus(DetailGrids::Databases, row, column);
}

bool winMain::boxDNS_KeyDown(const QString& key)
{
    return m_detailGrids->keys()->keyDown(DetailGrids::Dns, key);
}

bool winMain::boxDNS_CellBackgroundPaint(ListBoxGraphics& g, int row, int)
{
    return paintGridStripe(g, row);
}

void winMain::boxDNS_CellDoubleClick(int row, int column)
{
    m_detailGrids->cellDoubleClick(DetailGrids::Dns, row, column);
}

void winMain::boxDNS_CellLostFocus(int row, int column)
{
    m_detailGrids->cellLostFocus(DetailGrids::Dns, row, column);
}

void winMain::boxDNS_GotFocus()
{
    listFocus = false;
}

void winMain::boxDNS_EnableMenuItems()
{
    m_boxDNS->enableEditItems();
}

bool winMain::boxDNS_DragReorderRows(int, int)
{
    m_detailGrids->rowsReordered(DetailGrids::Dns);
    return false;
}

bool winMain::boxDNS_CellTextPaint(ListBoxGraphics& g, int row, int column)
{
    // The same triangle as in the logins grid, in the room that boxDNS_Open leaves.
    if (row < m_boxDNS->ListCount() && column == 0)
        g.painter->drawPixmap(-2, 4, Globals::isDarkAppearance() ? tridowndarkmode() : tridown());
    return false;
}

void winMain::boxDNS_Open()
{
    m_boxDNS->setColumnTextOffset(0, 15); // room for the disclosure triangle
}

bool winMain::boxDNS_CellClick(int row, int, int x, int)
{
    // The triangle in front of each entry opens the DNS shortcuts.
    if (x <= 14)
        openShortcutMenuFor(m_boxDNS, row, &winMain::showDNSPopup);
    return false;
}

void winMain::boxDNS_CellTextChange(int row, int column)
{
    m_detailGrids->cellTextChange(DetailGrids::Dns, row, column);
}

void winMain::boxDNS_CellGotFocus(int row, int column)
{
    m_detailGrids->cellGotFocus(DetailGrids::Dns, row, column);
}

bool winMain::boxSubDomains_KeyDown(const QString& key)
{
    return m_detailGrids->keys()->keyDown(DetailGrids::Subdomains, key);
}

bool winMain::boxSubDomains_CellBackgroundPaint(ListBoxGraphics& g, int row, int)
{
    return paintGridStripe(g, row);
}

void winMain::boxSubDomains_CellDoubleClick(int row, int column)
{
    m_detailGrids->cellDoubleClick(DetailGrids::Subdomains, row, column);
}

void winMain::boxSubDomains_CellLostFocus(int row, int column)
{
    m_detailGrids->cellLostFocus(DetailGrids::Subdomains, row, column);
}

void winMain::boxSubDomains_GotFocus()
{
    listFocus = false;
}

void winMain::boxSubDomains_EnableMenuItems()
{
    m_boxSubDomains->enableEditItems();
}

bool winMain::boxSubDomains_DragReorderRows(int, int)
{
    m_detailGrids->rowsReordered(DetailGrids::Subdomains);
    return false;
}

void winMain::boxSubDomains_CellTextChange(int row, int column)
{
    m_detailGrids->cellTextChange(DetailGrids::Subdomains, row, column);
}

void winMain::boxSubDomains_CellGotFocus(int row, int column)
{
    m_detailGrids->cellGotFocus(DetailGrids::Subdomains, row, column);
}

bool winMain::boxOwner_KeyDown(const QString& key)
{
    return m_detailGrids->keys()->keyDown(DetailGrids::Owner, key);
}

bool winMain::boxOwner_CellBackgroundPaint(ListBoxGraphics& g, int row, int)
{
    return paintGridStripe(g, row);
}

void winMain::boxOwner_CellDoubleClick(int row, int column)
{
    m_detailGrids->cellDoubleClick(DetailGrids::Owner, row, column);
}

void winMain::boxOwner_CellLostFocus(int row, int column)
{
    m_detailGrids->cellLostFocus(DetailGrids::Owner, row, column);
}

void winMain::boxOwner_GotFocus()
{
    listFocus = false;
}

void winMain::boxOwner_EnableMenuItems()
{
    m_boxOwner->enableEditItems();
}

void winMain::boxOwner_CellTextChange(int row, int column)
{
    m_detailGrids->cellTextChange(DetailGrids::Owner, row, column);
}

bool winMain::boxOwner_CellKeyDown(int row, int column, const QString& key)
{
    return m_detailGrids->keys()->cellKeyDown(DetailGrids::Owner, row, column, key);
}

void winMain::boxOwner_CellGotFocus(int row, int column)
{
    m_detailGrids->cellGotFocus(DetailGrids::Owner, row, column);
}

void winMain::tmrSetEmailString_Action()
{
    // Each write-back timer sits Off with a 120 ms period until it is started; its action writes
    // that one grid back through m_detailGrids.
    m_detailGrids->writeBack(DetailGrids::Emails);
}

void winMain::tmrSetLoginsString_Action()
{
    m_detailGrids->writeBack(DetailGrids::Logins);
}

void winMain::tmrSetDBString_Action()
{
    m_detailGrids->writeBack(DetailGrids::Databases);
}

void winMain::tmrShowLoginPopup_Action()
{
    // The menu lives only for this call; the "Launch URL" action is not kept, so any choice other
    // than copy only launches.
    QMenu menu(this);
    menu.addAction(QStringLiteral("Launch URL"));
    QAction* copy = menu.addAction(QStringLiteral("Copy Password (temporarily) and Launch URL"));
    PopupMenu::exec(menu, QCursor::pos(), [this, copy](const QAction* chosen) {
        // The row is read when a choice is made, not when the menu opened.
        const int row = m_boxLogins->ListIndex();
        if (row < 0)
            return;
        // Only web addresses are opened; a login whose URL is something else still gets its copy.
        const QUrl url = GridLinks::loginUrl(m_boxLogins->Cell(row, 3));
        if (url.isValid())
            OpenUrl::open(url);
        if (chosen == copy)
            ClipboardGuard::instance().copySecret(m_detailGrids->password(DetailGrids::Logins, row));
    });
}

void winMain::tmrSetSubDomainsString_Action()
{
    m_detailGrids->writeBack(DetailGrids::Subdomains);
}

void winMain::tmrSetDNSString_Action()
{
    m_detailGrids->writeBack(DetailGrids::Dns);
}
