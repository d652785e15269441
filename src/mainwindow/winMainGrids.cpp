#include "app/Globals.h"
#include "mainwindow/winMain.h"
#include "platform/Canvas.h"
#include "platform/ListBox.h"

#include <QPainter>

// The main window's handlers for the credential grids (e-mail, logins, databases) and the record grids (DNS,
// sub-domains, owner).
// A handler whose part of the program is not built yet is empty; once it is, it hands its work on.

bool winMain::boxEmails_KeyDown(const QString&)
{
    return false;
}

bool winMain::boxEmails_CellKeyDown(int, int, const QString&)
{
    return false;
}

bool winMain::boxEmails_CellBackgroundPaint(ListBoxGraphics&, int, int)
{
    return false;
}

void winMain::boxEmails_CellDoubleClick(int, int) {}

bool winMain::boxEmails_DoubleClick()
{
    return false;
}

void winMain::boxEmails_Change() {}

void winMain::boxEmails_CellLostFocus(int, int) {}

void winMain::boxEmails_CellTextChange(int, int) {}

void winMain::boxEmails_CellGotFocus(int, int) {}

bool winMain::boxEmails_DragReorderRows(int, int)
{
    return false;
}

void winMain::boxEmails_GotFocus() {}

void winMain::boxEmails_EnableMenuItems() {}

void winMain::emailActionBar_Paint(QPainter& g)
{
    g.fillRect(m_emailActionBar->rect(), Globals::isDarkAppearance() ? QColor(Qt::black) : QColor(0x959595));
}

void winMain::btnEmailThis_MouseEnter() {}

void winMain::btnEmailThis_Action() {}

void winMain::btnEmailThis_MouseExit() {}

void winMain::btnEmailThis_MouseDown() {}

void winMain::btnEmailThis_Paint(QPainter&) {}

bool winMain::btnDeleteGroup_MouseDown(int, int)
{
    return false;
}

void winMain::btnDeleteGroup_MouseUp(int, int) {}

void winMain::btnDeleteGroup_MouseExit() {}

bool winMain::btnAddGroup_MouseDown(int, int)
{
    return false;
}

void winMain::btnAddGroup_MouseUp(int, int) {}

void winMain::btnAddGroup_MouseExit() {}

bool winMain::boxLogins_KeyDown(const QString&)
{
    return false;
}

bool winMain::boxLogins_CellBackgroundPaint(ListBoxGraphics&, int, int)
{
    return false;
}

void winMain::boxLogins_CellDoubleClick(int, int) {}

void winMain::boxLogins_GotFocus() {}

void winMain::boxLogins_EnableMenuItems() {}

bool winMain::boxLogins_DragReorderRows(int, int)
{
    return false;
}

bool winMain::boxLogins_CellKeyDown(int, int, const QString&)
{
    return false;
}

void winMain::boxLogins_CellGotFocus(int, int) {}

void winMain::boxLogins_CellLostFocus(int, int) {}

void winMain::boxLogins_CellTextChange(int, int) {}

void winMain::boxLogins_Open() {}

bool winMain::boxLogins_CellTextPaint(ListBoxGraphics&, int, int)
{
    return false;
}

bool winMain::boxLogins_CellClick(int, int, int, int)
{
    return false;
}

void winMain::boxLogins_LostFocus() {}

bool winMain::boxDB_KeyDown(const QString&)
{
    return false;
}

bool winMain::boxDB_CellBackgroundPaint(ListBoxGraphics&, int, int)
{
    return false;
}

void winMain::boxDB_CellDoubleClick(int, int) {}

void winMain::boxDB_GotFocus() {}

void winMain::boxDB_EnableMenuItems() {}

void winMain::boxDB_CellTextChange(int, int) {}

bool winMain::boxDB_DragReorderRows(int, int)
{
    return false;
}

bool winMain::boxDB_CellKeyDown(int, int, const QString&)
{
    return false;
}

void winMain::boxDB_CellGotFocus(int, int) {}

void winMain::boxDB_CellLostFocus(int, int) {}

void winMain::loginsActionBar_Paint(QPainter& g)
{
    g.fillRect(m_loginsActionBar->rect(), Globals::isDarkAppearance() ? QColor(Qt::black) : QColor(0x959595));
}

bool winMain::btnDeleteLogin_MouseDown(int, int)
{
    return false;
}

void winMain::btnDeleteLogin_MouseUp(int, int) {}

void winMain::btnDeleteLogin_MouseExit() {}

bool winMain::btnAddLogin_MouseDown(int, int)
{
    return false;
}

void winMain::btnAddLogin_MouseUp(int, int) {}

void winMain::btnAddLogin_MouseExit() {}

void winMain::DBActionBar_Paint(QPainter& g)
{
    g.fillRect(m_DBActionBar->rect(), Globals::isDarkAppearance() ? QColor(0x0F0F10) : QColor(0x959595));
}

bool winMain::btnDeleteDB_MouseDown(int, int)
{
    return false;
}

void winMain::btnDeleteDB_MouseUp(int, int) {}

void winMain::btnDeleteDB_MouseExit() {}

bool winMain::btnAddDB_MouseDown(int, int)
{
    return false;
}

void winMain::btnAddDB_MouseUp(int, int) {}

void winMain::btnAddDB_MouseExit() {}

bool winMain::boxDNS_KeyDown(const QString&)
{
    return false;
}

bool winMain::boxDNS_CellBackgroundPaint(ListBoxGraphics&, int, int)
{
    return false;
}

void winMain::boxDNS_CellDoubleClick(int, int) {}

void winMain::boxDNS_CellLostFocus(int, int) {}

void winMain::boxDNS_GotFocus() {}

void winMain::boxDNS_EnableMenuItems() {}

bool winMain::boxDNS_DragReorderRows(int, int)
{
    return false;
}

bool winMain::boxDNS_CellTextPaint(ListBoxGraphics&, int, int)
{
    return false;
}

void winMain::boxDNS_Open() {}

bool winMain::boxDNS_CellClick(int, int, int, int)
{
    return false;
}

void winMain::boxDNS_CellTextChange(int, int) {}

void winMain::boxDNS_CellGotFocus(int, int) {}

bool winMain::boxSubDomains_KeyDown(const QString&)
{
    return false;
}

bool winMain::boxSubDomains_CellBackgroundPaint(ListBoxGraphics&, int, int)
{
    return false;
}

void winMain::boxSubDomains_CellDoubleClick(int, int) {}

void winMain::boxSubDomains_CellLostFocus(int, int) {}

void winMain::boxSubDomains_GotFocus() {}

void winMain::boxSubDomains_EnableMenuItems() {}

bool winMain::boxSubDomains_DragReorderRows(int, int)
{
    return false;
}

void winMain::boxSubDomains_CellTextChange(int, int) {}

void winMain::boxSubDomains_CellGotFocus(int, int) {}

bool winMain::boxOwner_KeyDown(const QString&)
{
    return false;
}

bool winMain::boxOwner_CellBackgroundPaint(ListBoxGraphics&, int, int)
{
    return false;
}

void winMain::boxOwner_CellDoubleClick(int, int) {}

void winMain::boxOwner_CellLostFocus(int, int) {}

void winMain::boxOwner_GotFocus() {}

void winMain::boxOwner_EnableMenuItems() {}

void winMain::boxOwner_CellTextChange(int, int) {}

bool winMain::boxOwner_CellKeyDown(int, int, const QString&)
{
    return false;
}

void winMain::boxOwner_CellGotFocus(int, int) {}

void winMain::subdomainsActionBar_Paint(QPainter& g)
{
    g.fillRect(m_subdomainsActionBar->rect(), Globals::isDarkAppearance() ? QColor(Qt::black) : QColor(0x959595));
}

bool winMain::btnDeleteGroup11_MouseDown(int, int)
{
    return false;
}

void winMain::btnDeleteGroup11_MouseUp(int, int) {}

void winMain::btnDeleteGroup11_MouseExit() {}

bool winMain::btnAddGroup11_MouseDown(int, int)
{
    return false;
}

void winMain::btnAddGroup11_MouseUp(int, int) {}

void winMain::btnAddGroup11_MouseExit() {}

void winMain::DNSActionBar_Paint(QPainter& g)
{
    g.fillRect(m_DNSActionBar->rect(), Globals::isDarkAppearance() ? QColor(Qt::black) : QColor(0x959595));
}

bool winMain::btnDeleteDNS_MouseDown(int, int)
{
    return false;
}

void winMain::btnDeleteDNS_MouseUp(int, int) {}

void winMain::btnDeleteDNS_MouseExit() {}

bool winMain::btnAddDNS_MouseDown(int, int)
{
    return false;
}

void winMain::btnAddDNS_MouseUp(int, int) {}

void winMain::btnAddDNS_MouseExit() {}

void winMain::tmrSetEmailString_Action() {}

void winMain::tmrSetLoginsString_Action() {}

void winMain::tmrSetDBString_Action() {}

void winMain::tmrShowLoginPopup_Action() {}

void winMain::tmrSetSubDomainsString_Action() {}

void winMain::tmrSetDNSString_Action() {}
