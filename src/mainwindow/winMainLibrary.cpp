#include "mainwindow/winMain.h"
#include "platform/ModeTimer.h"

// The main window's handlers for the library file, the window file, the start-up and close order, the autosave
// and the idle lock.
// A handler whose part of the program is not built yet is empty; once it is, it hands its work on.

// Until the library is loaded here, opening only readies the window for the user.
void winMain::Event_Open()
{
    showingWHOIS = false;
    userChanged = false;
    buildToolbar(false, false);
    userChanged = true;
    listFocus = true;
}

bool winMain::Event_CancelClose(bool)
{
    tmrReLogin()->setMode(ModeTimer::Off);
    return false;
}

void winMain::Splitter1_MouseEnter() {}

void winMain::Splitter1_MouseUp(int, int) {}

void winMain::tmrWrite_Action() {}

void winMain::tmrReLogin_Action() {}

void winMain::readPrefs() {}

void winMain::writePrefs() {}

void winMain::convertData() {}

void winMain::readLocalPrefs() {}

void winMain::writeLocalPrefs() {}

bool winMain::_fileSave_Action()
{
    return false;
}
