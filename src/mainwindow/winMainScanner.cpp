#include "mainwindow/winMain.h"

// The main window's handlers for the up-time scanner button and its menu.
// A handler whose part of the program is not built yet is empty; once it is, it hands its work on.

void winMain::cnvAutoscanButton_MouseEnter() {}

void winMain::cnvAutoscanButton_MouseExit() {}

void winMain::cnvAutoscanButton_Paint(QPainter&) {}

bool winMain::cnvAutoscanButton_MouseDown(int, int)
{
    return false;
}

void winMain::cnvAutoscanButton_MouseUp(int, int) {}

void winMain::cnvAutoscanButton_MouseDrag(int, int) {}

void winMain::showAutoScanPopup() {}
