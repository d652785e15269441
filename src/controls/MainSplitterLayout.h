#pragma once

#include <QRect>
#include <QSet>

class QWidget;
class Splitter;

// The main window's splitter set-up: the form rectangles of its directly placed controls, the
// three bars' limits and the controls each split leaves alone. The main window hands its
// widgets in; tests hand in a stand-in window built from the same table.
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
constexpr int FormWidth = 825;
constexpr int FormHeight = 536;

// Form rectangle of a control by its name (content-area coordinates), or a null rect.
QRect formRect(const char* name);

// Places every given widget at its form rectangle (skipping those that are null).
void placeAll(const MainSplitterWidgets& w);

// Gives the three bars their form limits, grip settings and exempt sets, and raises them
// above the neighbours they overlap.
void setUp(const MainSplitterWidgets& w);
} // namespace MainSplitterLayout
