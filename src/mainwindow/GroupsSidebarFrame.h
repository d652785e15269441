#pragma once

// The arithmetic around the groups sidebar's splitter, kept apart so it is tested directly.
class GroupsSidebarFrame
{
public:
    // How far the sidebar splitter may go: its right edge at least 170 points left of the domain
    // list's right edge, and never beyond 350. sidebarWidth (G) and listWidth (D) as laid out.
    static int setupMaximum(int sidebarWidth, int listWidth);

    // What follows from a new sidebar width after a drag of the sidebar splitter.
    struct Limits
    {
        int splitter1Minimum = 0; // the list splitter keeps 170..350 from the sidebar's edge
        int splitter1Maximum = 0;
        int minimumWidth = 0;     // the window's smallest content width
        bool operator==(const Limits&) const = default;
    };
    static Limits afterSidebarDrag(int sidebarWidth, int listWidth, bool sidebarShown);
};
