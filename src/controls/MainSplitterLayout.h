#pragma once

#include <QSet>

class QWidget;
class Splitter;

// The main window's splitter set-up: the three bars' limits and the controls each split leaves
// alone. The main window hands its widgets in; tests hand in a stand-in window.
struct MainSplitterWidgets
{
    QWidget* boxGroups = nullptr;
    QWidget* cnvGroupHeader = nullptr;
    QWidget* groupBar = nullptr;
    Splitter* mySplitter = nullptr;
    QWidget* boxDomains = nullptr;
    QWidget* cnvDomainsHeader = nullptr;
    QWidget* bar = nullptr;
    Splitter* Splitter1 = nullptr;
    QWidget* groupFTP = nullptr;
    QWidget* groupDomain = nullptr;
    QWidget* btnAutoUpdateDomainInfo = nullptr;
    QWidget* groupEmail = nullptr;
    Splitter* Splitter2 = nullptr;
    QWidget* tabPanel1 = nullptr;
    QWidget* cnvFTPCheck = nullptr;
    QWidget* cnvAutoscanButton = nullptr; // may live in the toolbar: then it is not a sibling
    QWidget* cnvLock = nullptr;
    QWidget* fldSearch = nullptr;
    QWidget* popSearch = nullptr;
};

namespace MainSplitterLayout
{
// Gives the three bars their form limits, grip settings and exempt sets. They keep their place
// in the drawing order: mySplitter above the two lists it overlaps, Splitter2 under the tab
// panel, so the panel's top edge stays the panel's.
void setUp(const MainSplitterWidgets& w);
} // namespace MainSplitterLayout
