#include "mainwindow/winMain.h"

// The main window's handlers for the WHOIS lookups, one at a time and for the automatic update.
// A handler whose part of the program is not built yet is empty; once it is, it hands its work on.

void winMain::btnAutoUpdateDomainInfo_Action() {}

void winMain::whoIsShell_Completed() {}

void winMain::tmrWhoIsTimeout_Action() {}

void winMain::whoIsShellAutoUpdate_Completed() {}

void winMain::tmrWhoIsTimeoutAuto_Action() {}

void winMain::autoUpdateDomains() {}

QString winMain::parseWhoIsResult(const QString&)
{
    return QString();
}

bool winMain::AmIConnected()
{
    return false;
}

void winMain::startWhoIsLookup(const QString&) {}

bool winMain::_filePullWHOIS_Action()
{
    return false;
}

bool winMain::_domainUpdateDomainsfromWhoIs_Action()
{
    return false;
}
