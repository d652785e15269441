#include "mainwindow/winMain.h"

// The main window's handlers for the commands of the application shell that the main window serves, and the
// windows they open.
// A handler whose part of the program is not built yet is empty; once it is, it hands its work on.

void winMain::iCalStuff() {}

bool winMain::_fileClose_Action()
{
    return false;
}

bool winMain::_helpQuilloryHelp_Action()
{
    return false;
}

bool winMain::_fileExportDomainList_Action()
{
    return false;
}

bool winMain::_fileScanDomains_Action()
{
    return false;
}

bool winMain::_fileImport_Action()
{
    return false;
}

bool winMain::_WindowMinimize_Action()
{
    return false;
}

bool winMain::_AppleProvideFeedback_Action()
{
    return false;
}

bool winMain::_windowReset_Action()
{
    return false;
}
