/*
 * Hidden, the sidebar stands at -G off the left edge and the list starts at 0; shown, the list
 * starts at G. Example: shown, G=150, S=300, W=900: detail panes start at 150+300+8=458 and are
 * 900-458-11=431 wide.
 */
#include "mainwindow/SidebarLayout.h"

SidebarLayout SidebarLayout::compute(bool shown, int G, int S, int W, int D)
{
    SidebarLayout l;
    const int sidebarLeft = shown ? 0 : -G;
    const int listLeft = shown ? G : 0;
    const int detailLeft = listLeft + S + 8;
    const int splitter2Left = listLeft + S + 2;
    l.moves = {
        {QStringLiteral("cnvGroupHeader"), sidebarLeft, -1},
        {QStringLiteral("boxGroups"), sidebarLeft, -1},
        {QStringLiteral("groupBar"), sidebarLeft, -1},
        {QStringLiteral("mySplitter"), shown ? G - 3 : -G - 3, -1},
        {QStringLiteral("boxDomains"), listLeft, S},
        {QStringLiteral("cnvDomainsHeader"), listLeft, S},
        {QStringLiteral("bar"), listLeft, S},
        {QStringLiteral("Splitter1"), listLeft + S + 1, -1},
        {QStringLiteral("groupFTP"), detailLeft, W - detailLeft - 11},
        {QStringLiteral("groupDomain"), detailLeft, W - detailLeft - 11},
        {QStringLiteral("groupEmail"), detailLeft, W - detailLeft - 11},
        {QStringLiteral("tabPanel1"), detailLeft, W - detailLeft - 11},
        {QStringLiteral("Splitter2"), splitter2Left, W - splitter2Left},
    };
    // Splitter1 drags 170 to 350 past the list's left edge. mySplitterMaximum is set only while
    // shown, so hiding leaves it as it is.
    if (shown) {
        l.splitter1Minimum = G + 170;
        l.splitter1Maximum = G + 350;
        l.mySplitterMaximum = D + G - 170;
        l.minimumWidth = D + G + 480;
    } else {
        l.splitter1Minimum = 170;
        l.splitter1Maximum = 350;
        l.minimumWidth = D + 480;
    }
    return l;
}
