#include "app/Globals.h"
#include "mainwindow/winMain.h"
#include "platform/Canvas.h"
#include "platform/ListBox.h"

#include <QPainter>

// The main window's handlers for the domain list, the search, the sort orders and the groups sidebar.
// A handler whose part of the program is not built yet is empty; once it is, it hands its work on.

void winMain::boxDomains_Open() {}

bool winMain::boxDomains_KeyDown(const QString&)
{
    return false;
}

bool winMain::boxDomains_DoubleClick()
{
    return false;
}

bool winMain::boxDomains_CellBackgroundPaint(ListBoxGraphics&, int, int)
{
    return false;
}

void winMain::boxDomains_DropObject(const QMimeData*, Qt::DropAction) {}

bool winMain::boxDomains_DragRow(QMimeData*, int)
{
    return false;
}

void winMain::boxDomains_CellLostFocus(int, int) {}

void winMain::boxDomains_CellGotFocus(int, int) {}

bool winMain::boxDomains_CompareRows(int, int, int, int&)
{
    return false;
}

void winMain::boxDomains_GotFocus() {}

void winMain::boxDomains_CellTextChange(int, int) {}

bool winMain::boxDomains_DragReorderRows(int, int)
{
    return false;
}

bool winMain::boxDomains_MouseDown(int, int)
{
    return false;
}

bool winMain::boxDomains_CellTextPaint(ListBoxGraphics&, int, int)
{
    return false;
}

bool winMain::fldInactiveDomains_MouseDown(int, int)
{
    return false;
}

void winMain::bar_Paint(QPainter& g)
{
    g.fillRect(m_bar->rect(), QColor(0x406B8D));
}

bool winMain::btnAction_MouseDown(int, int)
{
    return false;
}

void winMain::btnAction_Paint(QPainter&) {}

bool winMain::btnAddDomain_MouseDown(int, int)
{
    return false;
}

void winMain::btnAddDomain_MouseExit() {}

void winMain::btnAddDomain_MouseUp(int, int) {}

bool winMain::btnDeleteDomain_MouseDown(int, int)
{
    return false;
}

void winMain::btnDeleteDomain_MouseUp(int, int) {}

void winMain::btnDeleteDomain_MouseExit() {}

void winMain::cnvDomainsHeader_Paint(QPainter& g)
{
    const QRect r = m_cnvDomainsHeader->rect();
    g.fillRect(r, Globals::getGreyRowColor());
    g.setPen(Globals::isDarkAppearance() ? QColor(0x2C2C2C) : QColor(0xC3C3C3));
    g.drawLine(r.width() - 1, 0, r.width() - 1, r.height());
    g.drawLine(0, 0, 0, r.height());
}

void winMain::cnvGroupsPopup_Paint(QPainter&) {}

bool winMain::cnvGroupsPopup_MouseDown(int, int)
{
    return false;
}

bool winMain::fldGroup_MouseDown(int, int)
{
    return false;
}

bool winMain::boxGroups_CellBackgroundPaint(ListBoxGraphics&, int, int)
{
    return false;
}

bool winMain::boxGroups_DoubleClick()
{
    return false;
}

void winMain::boxGroups_Change() {}

bool winMain::boxGroups_DragReorderRows(int, int)
{
    return false;
}

bool winMain::boxGroups_SortColumn(int)
{
    return false;
}

void winMain::boxGroups_Open() {}

void winMain::boxGroups_CellLostFocus(int, int) {}

bool winMain::boxGroups_KeyDown(const QString&)
{
    return false;
}

void winMain::boxGroups_DropObject(const QMimeData*, Qt::DropAction) {}

bool winMain::boxGroups_DragOver(int, int, const QMimeData*, Qt::DropAction)
{
    return false;
}

void winMain::boxGroups_DragExit() {}

bool winMain::boxGroups_CellTextPaint(ListBoxGraphics&, int, int)
{
    return false;
}

bool winMain::boxGroups_DragRow(QMimeData*, int)
{
    return false;
}

void winMain::boxGroups_CellTextChange(int, int) {}

void winMain::cnvGroupHeader_Paint(QPainter& g)
{
    const QRect r = m_cnvGroupHeader->rect();
    const bool dark = Globals::isDarkAppearance();
    g.fillRect(r, dark ? QColor(0x353535) : QColor(0xE1E1E1));
    g.setPen(dark ? QColor(0x2C2C2C) : QColor(0xC3C3C3));
    g.drawLine(r.width() - 1, 0, r.width() - 1, r.height() - 1);
    g.drawLine(0, r.height() - 1, 0, 0);
}

void winMain::cnvGroupHeader_Open() {}

void winMain::groupBar_Paint(QPainter& g)
{
    const QRect r = m_groupBar->rect();
    g.fillRect(r, Globals::isDarkAppearance() ? QColor(0x656566) : QColor(0x999999));
    g.setPen(QColor(0x7F7F7F));
    g.drawLine(r.width() - 1, r.height() - 1, r.width() - 1, 0);
    g.drawLine(r.width() - 2, r.height() - 1, r.width() - 2, 0);
}

bool winMain::btnDeleteGroup13_MouseDown(int, int)
{
    return false;
}

void winMain::btnDeleteGroup13_MouseUp(int, int) {}

void winMain::btnDeleteGroup13_MouseExit() {}

bool winMain::btnAddGroup13_MouseDown(int, int)
{
    return false;
}

void winMain::btnAddGroup13_MouseUp(int, int) {}

void winMain::btnAddGroup13_MouseExit() {}

void winMain::mySplitter_MouseEnter() {}

void winMain::mySplitter_MouseUp(int, int) {}

void winMain::fldSearch_Action() {}

void winMain::fldSearch_LostFocus() {}

void winMain::popSearch_Open() {}

void winMain::popSearch_Change() {}

void winMain::tmrShowPopup_Action() {}

void winMain::tmrSetSortOrder_Action() {}

void winMain::tmrSetup_Action() {}

void winMain::tmrSelectDomain_Action() {}

void winMain::showPopup() {}

void winMain::filterDomains(const QString&) {}

void winMain::showGroupsPopup() {}

void winMain::makeNewGroup() {}

void winMain::makeNewDomain() {}

void winMain::deleteDomain() {}

void winMain::deleteGroup() {}

void winMain::setDomainStatus() {}

void winMain::showInactivePopup() {}

bool winMain::_SortDomainsbyExpiration_Action()
{
    return false;
}

bool winMain::_FileNewDomain_Action()
{
    return false;
}

bool winMain::_DomainLaunchDomain_Action()
{
    return false;
}

bool winMain::_ViewShowInactiveDomains_Action()
{
    return false;
}

bool winMain::_SortDomainsbyRegistrar_Action()
{
    return false;
}

bool winMain::_SortDomainsbyDNS_Action()
{
    return false;
}

bool winMain::_SortDomainsbyDomainName_Action()
{
    return false;
}

bool winMain::_DomainMakeDomainInactive_Action()
{
    return false;
}

bool winMain::_FileNewGroup_Action()
{
    return false;
}

bool winMain::_ViewShowGroupsSidebar_Action()
{
    return false;
}

bool winMain::_SortDomainsbyGroup_Action()
{
    return false;
}

bool winMain::_EditDuplicateDomain_Action()
{
    return false;
}

bool winMain::_SortDomainsbyCustomMyOwnOrder_Action()
{
    return false;
}
