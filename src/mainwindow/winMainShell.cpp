#include "mainwindow/winMain.h"

#include "app/Globals.h"
#include "app/ShellCommands.h"
#include "scanner/winTest.h"

// The main window's handlers for the commands of the application shell that the main window serves, and the
// windows they open.
// A handler whose part of the program is not built yet is empty; once it is, it hands its work on.

void winMain::iCalStuff() {}

bool winMain::_fileClose_Action()
{
    close();
    return false;
}

bool winMain::_helpQuilloryHelp_Action()
{
    ShellCommands::openManual(this);
    return false;
}

bool winMain::_fileScanDomains_Action()
{
    ShellCommands::scanDomains(qobject_cast<winTest*>(w), this);
    return false;
}

bool winMain::_WindowMinimize_Action()
{
    ShellCommands::minimize(this);
    return false;
}

bool winMain::_AppleProvideFeedback_Action()
{
    ShellCommands::provideFeedback(this);
    return false;
}

bool winMain::_windowReset_Action()
{
    // Frame and splitters back to their defaults, then the panes laid out at once.
    setContentFrame(ShellCommands::ResetFrame);
    Globals::splitterOffset = 170;
    groupSplitterOffset = 129;
    animateSidebar(0.0001, 0);
    return false;
}
