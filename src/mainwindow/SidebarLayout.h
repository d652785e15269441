#pragma once

#include <QList>
#include <QString>

#include <optional>

// The main window's three columns for a shown or hidden groups sidebar: where each moved control
// goes and the drag limits that go with it. Pure arithmetic, so the rules are tested directly.
class SidebarLayout
{
public:
    struct Move
    {
        QString control;
        int left;
        int width; // -1 keeps the control's width
    };

    // shown: the sidebar's state to lay out; sidebarWidth (G): width of boxGroups; listWidth (S):
    // the stored list width; contentWidth (W): the window's content width; currentListWidth (D):
    // boxDomains' width before the move.
    static SidebarLayout compute(bool shown, int sidebarWidth, int listWidth, int contentWidth, int currentListWidth);

    // The thirteen moves, in the order they are started.
    QList<Move> moves;
    int splitter1Minimum = 0;
    int splitter1Maximum = 0;
    std::optional<int> mySplitterMaximum; // none leaves it as it is
    int minimumWidth = 0;
};
