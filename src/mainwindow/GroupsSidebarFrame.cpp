/*
 * Pure, stateless splitter arithmetic. For example, a sidebar of 150 and a list of 300 give
 * setupMaximum min(150 + 300 − 170, 350) = 280.
 */
#include "mainwindow/GroupsSidebarFrame.h"

#include <algorithm>

int GroupsSidebarFrame::setupMaximum(int sidebarWidth, int listWidth)
{
    return std::min(sidebarWidth + listWidth - 170, 350);
}

GroupsSidebarFrame::Limits GroupsSidebarFrame::afterSidebarDrag(int sidebarWidth, int listWidth, bool sidebarShown)
{
    Limits limits;
    limits.splitter1Minimum = sidebarWidth + 170;
    limits.splitter1Maximum = sidebarWidth + 350;
    limits.minimumWidth = sidebarShown ? sidebarWidth + listWidth + 480 : listWidth + 480;
    return limits;
}
