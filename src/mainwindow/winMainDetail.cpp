#include "mainwindow/winMain.h"

#include "platform/ClipboardGuard.h"

// The main window's handlers for the detail pane of the selected domain and the FTP settings test.
// A handler whose part of the program is not built yet is empty; once it is, it hands its work on.

void winMain::boxDomains_Change() {}

void winMain::fldServer_TextChange() {}

void winMain::fldServer_GotFocus() {}

void winMain::fldUsername_TextChange() {}

void winMain::fldUsername_GotFocus() {}

void winMain::fldPassword_TextChange() {}

void winMain::fldPassword_GotFocus() {}

bool winMain::btnFTPAction_MouseDown(int, int)
{
    return false;
}

void winMain::btnFTPAction_Paint(QPainter&) {}

void winMain::fldRegistrar_TextChange() {}

void winMain::fldRegistrar_GotFocus() {}

void winMain::fldRegistrar_LostFocus() {}

void winMain::fldExpires_TextChange() {}

bool winMain::fldExpires_KeyDown(const QString&)
{
    return false;
}

void winMain::fldExpires_GotFocus() {}

void winMain::fldExpires_LostFocus() {}

void winMain::btnCalendar_Action() {}

void winMain::btnCalendar_MouseDown() {}

void winMain::btnCalendar_Paint(QPainter&) {}

void winMain::btnCalendar_MouseExit() {}

void winMain::Splitter2_MouseUp(int, int) {}

void winMain::fldNotes_GotFocus() {}

void winMain::fldNotes_TextChange() {}

void winMain::FTPTester_FTPLog(const QString&) {}

void winMain::FTPTester_Connected() {}

void winMain::ftpGood() {}

void winMain::showDNSPopup() {}

void winMain::showLoginsPopup() {}

void winMain::doShowPasswords() {}

void winMain::showFTPPopup() {}

void winMain::testFTPServer() {}

void winMain::restoreClipboard()
{
    ClipboardGuard::instance().restore();
}

bool winMain::_viewPasswords_Action()
{
    return false;
}

bool winMain::_DomainTestDomainsFTPSettings_Action()
{
    return false;
}

bool winMain::_EditEditDNSShortcuts_Action()
{
    return false;
}

bool winMain::_EditEditLoginShortcuts_Action()
{
    return false;
}
