/*
 * Repeats the library reader's setup steps on a window that a test filled in code.
 */
#include "support/WindowSetUp.h"

#include "mainwindow/DomainListController.h"
#include "mainwindow/GroupsSidebarController.h"
#include "mainwindow/winMain.h"
#include "platform/ListBox.h"

void WindowSetUp::fillFromLibrary(winMain& window)
{
    // While this is false, control changes made by the steps below are not taken as the user's.
    window.userChanged = false;
    window.groupsSidebar()->fillFromLibrary();
    window.domainList()->applyStoredSortOrder();
    window.groupsSidebar()->selectStoredGroup(true);
    window.userChanged = true;
}
