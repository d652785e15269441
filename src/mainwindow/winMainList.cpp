/*
 * Every handler here hands its work to one of two controllers, the domain list's and the groups
 * sidebar's, which are built together the first time either accessor is called, so any event may
 * be the one that builds them. Setup wires the controllers' signals back to the window: the server
 * field, the group label, the count labels, the changed flags and the commands the window runs
 * itself. The clickable labels under the list show a pressed colour on press, run their command
 * only when released inside, and return to white. Commands that add, delete or open the action
 * menu first end any edit still open in the lists.
 */
#include "store/Globals.h"
#include "controls/dclistbox.h"
#include "mainwindow/DetailGrids.h"
#include "mainwindow/DomainListController.h"
#include "mainwindow/DomainNewCommand.h"
#include "mainwindow/GroupsSidebarController.h"
#include "mainwindow/winMain.h"
#include "platform/Canvas.h"
#include "platform/ClickLabel.h"
#include "platform/editFieldSelector.h"
#include "platform/ListBox.h"
#include "platform/Menu.h"
#include "platform/ModeTimer.h"
#include "platform/Pictures.h"
#include "platform/PopupMenu.h"
#include "platform/SearchField.h"
#include "platform/TextColour.h"

#include <QAction>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>

// The main window's handlers for the domain list, the search, the sort orders and the commands
// on domains. Each hands its work to the domain list's controller (DomainListController); the
// groups sidebar's handlers are in winMainSidebar.cpp.

namespace {

// The menu item is looked up by name; when the menu has no such item the caption stays as it is.
void setShowInactiveCaption(const QString& caption)
{
    if (QAction* item = Menu::instance()->item(QStringLiteral("ViewShowInactiveDomains")))
        item->setText(caption);
}

} // namespace

void winMain::setLabelColour(QLabel* label, const QColor& colour)
{
    setTextColour(label, colour);
}

void winMain::setLabelPressed(QLabel* label, bool pressed)
{
    // Pressed shows a light blue, released shows white.
    setLabelColour(label, pressed ? QColor(0x28, 0xAC, 0xE2) : QColor(0xFF, 0xFF, 0xFF));
}

// A release on the label's right or bottom edge still counts as inside.
bool winMain::releaseInside(const QWidget* label, int x, int y)
{
    // The coordinates are relative to the label: with a width of 40, x = 40 counts as inside and x
    // = 41 as outside.
    return x >= 0 && x <= label->width() && y >= 0 && y <= label->height();
}

// ---- The collaborators ----

DomainListController* winMain::domainList()
{
    // Both accessors call setUpDomainList, which builds both controllers, so the first call from
    // either side sets up both.
    if (!m_domainList)
        setUpDomainList();
    return m_domainList;
}

GroupsSidebarController* winMain::groupsSidebar()
{
    if (!m_groupsSidebar)
        setUpDomainList();
    return m_groupsSidebar;
}

void winMain::setUpDomainList()
{
    // The window binds the lists' events (bindEvents); its handlers forward to these.
    auto* domains = new DomainListController(m_boxDomains, m_library, this);
    // Stored before setUpList runs, so a call to domainList() made during setup returns this
    // controller rather than building another.
    m_domainList = domains;
    domains->setUpList();
    // The sidebar controller is given the domain list's controller along with its own list.
    auto* groups = new GroupsSidebarController(m_boxGroups, m_library, domains, this);
    m_groupsSidebar = groups;
    groups->setUpList();
    m_boxGroups->setColumnTextOffset(0, 2);
    applyListColours();

    connect(domains, &DomainListController::serverChanged, this, [this](const QString& text) {
        // The server field follows the controller only when exactly one domain is selected; with
        // none or several it keeps its text.
        if (m_boxDomains->SelCount() == 1)
            m_fldServer->setText(text);
    });
    connect(domains, &DomainListController::whoisRequested, this, [this](const QString&, int recordIndex) {
        startWhoIsLookup(recordIndex);
    });
    connect(domains, &DomainListController::scanRequested, this, [this] { _fileScanDomains_Action(); });
    connect(domains, &DomainListController::csvFileDropped, this, &winMain::importCsvFile);
    connect(domains, &DomainListController::changeDnsRequested, this, &winMain::openBulkChangeDNS);
    connect(domains, &DomainListController::libraryChanged, this, [this] { changed = true; });
    connect(domains, &DomainListController::groupCountsChanged, this, [this] { m_boxGroups->InvalidateRow(); });
    connect(domains, &DomainListController::countsChanged, this, &winMain::updateDomainCountLabels);
    // Rows added or taken out in place change the count without a refill.
    connect(m_boxDomains->model(), &QAbstractItemModel::rowsInserted, this, &winMain::updateDomainCountLabels);
    connect(m_boxDomains->model(), &QAbstractItemModel::rowsRemoved, this, &winMain::updateDomainCountLabels);
    connect(m_boxDomains->model(), &QAbstractItemModel::modelReset, this, &winMain::updateDomainCountLabels);

    // A callback rather than a copy, so the sidebar reads userChanged as it stands at each call.
    groups->userChanged = [this] { return userChanged; };
    connect(groups, &GroupsSidebarController::libraryChanged, this, [this] { changed = true; });
    connect(groups, &GroupsSidebarController::groupLabelChanged, m_fldGroup, &QLabel::setText);
    connect(groups, &GroupsSidebarController::groupsChanged, m_cnvGroupsPopup, qOverload<>(&QWidget::update));
    connect(groups, &GroupsSidebarController::toggleSidebarRequested, this, &winMain::toggleGroupSidebar);

    // Tearing down cuts every connection from both lists to the window and to both controllers.
    m_listLogicGuard.tearDown = [this] {
        for (ListBox* list : {m_boxDomains, m_boxGroups}) {
            list->disconnect(this);
            list->disconnect(m_domainList);
            list->disconnect(m_groupsSidebar);
        }
    };

    // Inactive domains are hidden at every start.
    setShowInactiveCaption(domains->showInactiveCaption());
}

void winMain::endOpenEdits(bool programEnding)
{
    // The rename is ended with the negation of programEnding, so at the end of the program it is
    // ended with false.
    if (m_domainList)
        m_domainList->endRename(!programEnding);
    // An open editor in the sidebar is closed through the list, passing true.
    if (m_boxGroups->isEditing())
        m_boxGroups->closeOpenEditor(true);
    // A grid stores its typing as it comes, and its cell stays open through a command (Show
    // Passwords shows the password being typed); the end of the program and the lock close it,
    // and store the reorders still waiting.
    if (programEnding)
        m_detailGrids->finishPendingWork();
}

bool winMain::hasOpenEdit() const
{
    return m_boxDomains->isEditing() || m_boxGroups->isEditing() || (m_detailGrids && m_detailGrids->isEditing());
}

void winMain::applyListColours()
{
    // The room below the last row shows the rows' own colour, not the list's white.
    const bool dark = Globals::isDarkAppearance();
    // The domain list takes the shared grey row colour; the sidebar takes 0x353535 in dark
    // appearance and 0xE1E1E1 otherwise.
    for (auto [list, colour] : {std::pair{m_boxDomains, Globals::getGreyRowColor()},
                                std::pair{m_boxGroups, dark ? QColor(0x353535) : QColor(0xE1E1E1)}}) {
        QPalette p = list->palette();
        p.setColor(QPalette::Base, colour);
        list->setPalette(p);
        list->InvalidateRow(); // the rows ask for their colours afresh
    }
    m_cnvDomainsHeader->update();
}

void winMain::updateDomainCountLabels()
{
    // Before the controllers exist there are no counts to show, and the labels keep their text.
    if (!m_domainList)
        return;
    m_fldDomainCount->setText(m_domainList->domainCountText());
    inactiveDomains = m_domainList->inactiveDomains();
    m_fldInactiveDomains->setText(m_domainList->inactiveCountText());
    // The inactive label is shown only when at least one domain is inactive.
    m_fldInactiveDomains->setVisible(inactiveDomains > 0);
    queuePaintEvent(); // places the label under the last row, or hides it when it does not fit
}

// ---- The domain list's events ----

void winMain::boxDomains_Open()
{
    // Opening the list is what builds the controllers when nothing has asked for them yet.
    domainList();
}

bool winMain::boxDomains_KeyDown(const QString& key)
{
    return domainList()->keyDown(key);
}

bool winMain::boxDomains_DoubleClick()
{
    return domainList()->doubleClick();
}

bool winMain::boxDomains_CellBackgroundPaint(ListBoxGraphics& g, int row, int column)
{
    return domainList()->paintBackground(g, row, column);
}

void winMain::boxDomains_DropObject(const QMimeData* drag, Qt::DropAction)
{
    domainList()->dropOnList(drag);
}

bool winMain::boxDomains_DragRow(QMimeData* drag, int row)
{
    return domainList()->dragRow(drag, row);
}

void winMain::boxDomains_CellLostFocus(int row, int column)
{
    domainList()->cellLostFocus(row, column);
}

void winMain::boxDomains_CellGotFocus(int row, int column)
{
    domainList()->cellGotFocus(row, column);
}

void winMain::boxDomains_GotFocus()
{
    listFocus = true;
}

void winMain::boxDomains_CellTextChange(int row, int column)
{
    domainList()->cellTextChange(row, column);
}

bool winMain::boxDomains_DragReorderRows(int newPosition, int parentRow)
{
    return domainList()->dragReorder(newPosition, parentRow);
}

bool winMain::boxDomains_MouseDown(int, int)
{
    // A plain press is left to the list; only a contextual press starts the timer.
    if (!m_boxDomains->IsContextualClick())
        return false;
    m_tmrShowPopup->setMode(ModeTimer::Single); // the action menu 50 ms later
    // With several rows selected the press must not change the selection the menu is about.
    return m_boxDomains->SelCount() > 1;
}

bool winMain::boxDomains_CellTextPaint(ListBoxGraphics& g, int row, int column)
{
    return domainList()->paintText(g, row, column);
}

bool winMain::fldInactiveDomains_MouseDown(int, int)
{
    // The label shows a bright blue while showInactivePopup runs and a grey once it returns.
    setLabelColour(m_fldInactiveDomains, QColor(0x00, 0x99, 0xE9));
    showInactivePopup();
    setLabelColour(m_fldInactiveDomains, QColor(0x97, 0x9C, 0xA3));
    return true;
}

void winMain::showInactivePopup()
{
    const QString show = QStringLiteral("Show Inactive Domains");
    QMenu menu(this);
    menu.addAction(show);
    // The menu opens 22 pixels below the label's top-left corner.
    const QPoint at = m_fldInactiveDomains->mapToGlobal(QPoint(0, 22));
    PopupMenu::exec(menu, at, [this, &show](const QAction* chosen) {
        // The choice is recognised by its text; any other result leaves the list as it is.
        if (chosen->text() != show)
            return;
        domainList()->setShowInactive(true);
        // The controller is set here, since domainList() was called on the line before.
        setShowInactiveCaption(m_domainList->showInactiveCaption());
    });
}

// ---- The bar under the list ----

void winMain::bar_Paint(QPainter& g)
{
    g.fillRect(m_bar->rect(), QColor(0x406B8D));
}

bool winMain::btnAction_MouseDown(int, int)
{
    // The pressed look lasts while the menu, and any sheet its command opens, is on screen.
    showingMenu = true;
    // repaint draws at once, unlike update, so the pressed picture is on screen before showPopup
    // starts and the plain one is back as soon as it returns.
    m_btnAction->repaint();
    showPopup();
    showingMenu = false;
    m_btnAction->repaint();
    return false;
}

void winMain::btnAction_Paint(QPainter& g)
{
    // On a display with a scale above 1 the double-size picture is scaled into the button's
    // rectangle; otherwise the picture is drawn at its own size from the top-left corner.
    if (isRetina() > 1.0f) {
        const QPixmap& picture = showingMenu ? actionbuttonhl2x() : actionbutton2x();
        g.drawPixmap(m_btnAction->rect(), picture);
    } else {
        const QPixmap& picture = showingMenu ? actionbuttonhl() : actionbutton();
        g.drawPixmap(0, 0, picture);
    }
}

void winMain::tmrShowPopup_Action()
{
    showPopup();
}

void winMain::showPopup()
{
    // Open edits are ended before the menu, as they are before a new domain or a delete.
    endOpenEdits();
    domainList()->showActionMenu(QCursor::pos());
}

bool winMain::btnAddDomain_MouseDown(int, int)
{
    setLabelPressed(m_btnAddDomain, true);
    return true;
}

void winMain::btnAddDomain_MouseExit()
{
    setLabelPressed(m_btnAddDomain, false);
}

void winMain::btnAddDomain_MouseUp(int x, int y)
{
    if (releaseInside(m_btnAddDomain, x, y))
        makeNewDomain();
    setLabelPressed(m_btnAddDomain, false);
}

bool winMain::btnDeleteDomain_MouseDown(int, int)
{
    setLabelPressed(m_btnDeleteDomain, true);
    return true;
}

void winMain::btnDeleteDomain_MouseUp(int x, int y)
{
    // A release inside does nothing while the controller reports a delete still in progress.
    if (releaseInside(m_btnDeleteDomain, x, y) && !domainList()->areDeleting())
        deleteDomain();
    setLabelPressed(m_btnDeleteDomain, false);
}

void winMain::btnDeleteDomain_MouseExit()
{
    setLabelPressed(m_btnDeleteDomain, false);
}

void winMain::cnvDomainsHeader_Paint(QPainter& g)
{
    const QRect r = m_cnvDomainsHeader->rect();
    g.fillRect(r, Globals::getGreyRowColor());
    g.setPen(Globals::isDarkAppearance() ? QColor(0x2C2C2C) : QColor(0xC3C3C3));
    // Thin border lines down the right and left edges, darker in dark appearance.
    g.drawLine(r.width() - 1, 0, r.width() - 1, r.height());
    g.drawLine(0, 0, 0, r.height());
}

// ---- Search ----

void winMain::fldSearch_Action()
{
    filterDomains(m_fldSearch->text());
}

void winMain::fldSearch_LostFocus() {}

void winMain::popSearch_Open()
{
    // Filled once; choosing the first scope sets the placeholder through popSearch_Change.
    if (m_popSearch->count() > 0)
        return;
    const QStringList scopes = DomainFilter::scopeTexts();
    // Signals stay blocked while the items go in and the index is cleared to -1, so none of the
    // filling reaches popSearch_Change.
    m_popSearch->blockSignals(true);
    for (const QString& scope : scopes)
        m_popSearch->addItem(scope);
    // The separator goes at index 1, after the first scope.
    m_popSearch->insertSeparator(1);
    m_popSearch->setCurrentIndex(-1);
    m_popSearch->blockSignals(false);
    // With signals back on, choosing index 0 is the change that sets the placeholder and the first
    // scope.
    m_popSearch->setCurrentIndex(0);
}

void winMain::popSearch_Change()
{
    const QString scope = m_popSearch->currentText();
    // An empty text, as with no item chosen, changes nothing.
    if (scope.isEmpty())
        return;
    m_fldSearch->setPlaceholderText(scope);
    // The scope is applied together with whatever is already typed in the search field.
    domainList()->chooseScope(DomainFilter::scopeFromText(scope), m_fldSearch->text());
}

void winMain::filterDomains(const QString& searchText)
{
    domainList()->filterDomains(searchText);
}

// ---- Commands on domains ----

void winMain::makeNewDomain()
{
    endOpenEdits();
    domainList()->makeNewDomain();
}

void winMain::deleteDomain()
{
    endOpenEdits();
    domainList()->deleteDomain();
}

void winMain::setDomainStatus()
{
    domainList()->setDomainStatus();
}

bool winMain::_SortDomainsbyDomainName_Action()
{
    // The sort is named by a key string; each sort command below passes its own key.
    domainList()->sortDomainsBy(QStringLiteral("Domain"));
    return true;
}

bool winMain::_SortDomainsbyExpiration_Action()
{
    domainList()->sortDomainsBy(QStringLiteral("Expiration"));
    return true;
}

bool winMain::_SortDomainsbyRegistrar_Action()
{
    domainList()->sortDomainsBy(QStringLiteral("Registrar"));
    return true;
}

bool winMain::_SortDomainsbyDNS_Action()
{
    domainList()->sortDomainsBy(QStringLiteral("DNS"));
    return true;
}

bool winMain::_SortDomainsbyGroup_Action()
{
    domainList()->sortDomainsBy(QStringLiteral("Group"));
    return true;
}

bool winMain::_SortDomainsbyCustomMyOwnOrder_Action()
{
    domainList()->sortDomainsBy(QStringLiteral("Custom"));
    return true;
}

bool winMain::_FileNewDomain_Action()
{
    using Target = DomainNewCommand::Target;
    // Where the new item goes is decided from the count of selected domains, whether the email
    // grid has focus, its active column and the current tab.
    const Target target = DomainNewCommand::target(
        m_boxDomains->SelCount(), m_boxEmails->hasfocus, m_boxEmails->ActiveColumn, m_tabPanel1->currentIndex());
    // Emails is only a starting value; every case that reaches addRow sets the grid it wants.
    DetailGrids::Grid grid = DetailGrids::Emails;
    switch (target) {
    case Target::Domain: makeNewDomain(); return true;
    case Target::EmailRow: grid = DetailGrids::Emails; break;
    case Target::LoginRow: grid = DetailGrids::Logins; break;
    case Target::SubdomainRow: grid = DetailGrids::Subdomains; break;
    case Target::DnsRow: grid = DetailGrids::Dns; break;
    case Target::DatabaseRow: grid = DetailGrids::Databases; break;
    // With nothing to add to, the command still reports that it handled the event.
    case Target::Nothing: return true;
    }
    // What is typed into the new row reaches the domain through the grid's own text handling.
    m_detailGrids->addRow(grid, DetailGrids::RowAddedBy::NewCommand);
    return true;
}

bool winMain::_EditDuplicateDomain_Action()
{
    domainList()->duplicateDomain();
    return true;
}

bool winMain::_DomainLaunchDomain_Action()
{
    domainList()->launchDomain();
    return false;
}

bool winMain::_DomainMakeDomainInactive_Action()
{
    setDomainStatus();
    return true;
}

bool winMain::_ViewShowInactiveDomains_Action()
{
    DomainListController* domains = domainList();
    // The caption is read again after the toggle so the menu names the state the list is in now.
    domains->toggleShowInactive();
    setShowInactiveCaption(domains->showInactiveCaption());
    return true;
}
