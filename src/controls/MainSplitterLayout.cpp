/*
 * Configures the main window's three splitter bars from the widgets handed in. Each bar gets its
 * limits, whether its grip is painted, and whether a vertical split also moves the group controls.
 * All three bars share the same three exempt sets.
 */
#include "controls/MainSplitterLayout.h"

#include "controls/Splitter.h"

#include <QWidget>

namespace MainSplitterLayout
{
namespace
{
// Null widgets are left out, so an absent control never enters an exempt set.
QSet<QWidget*> present(std::initializer_list<QWidget*> widgets)
{
    QSet<QWidget*> set;
    for (QWidget* w : widgets)
    {
        if (w)
            set.insert(w);
    }
    return set;
}
} // namespace

void setUp(const MainSplitterWidgets& w)
{
    // Controls a split never touches, by identity. The padlock is placed by the lock alone and
    // keeps its picture's size: squeezed by a split, it would show only part of the picture.
    const QSet<QWidget*> verticalOff = present({w.cnvFTPCheck, w.fldSearch, w.popSearch, w.boxGroups, w.groupBar,
                                                w.cnvGroupHeader, w.mySplitter, w.btnAutoUpdateDomainInfo,
                                                w.cnvLock});
    const QSet<QWidget*> verticalOn = present({w.cnvFTPCheck, w.fldSearch, w.popSearch, w.groupFTP, w.groupEmail,
                                               w.groupDomain, w.tabPanel1, w.Splitter1, w.Splitter2,
                                               w.btnAutoUpdateDomainInfo, w.cnvLock});
    const QSet<QWidget*> horizontal = present({w.groupFTP, w.groupDomain, w.cnvAutoscanButton,
                                               w.btnAutoUpdateDomainInfo, w.cnvLock});
    struct Settings
    {
        Splitter* bar;
        int minimum;
        int maximum;
        bool drawHandle;
        bool moveGroups;
    };
    // The limits are passed through as given. Only mySplitter hides its grip and moves the group
    // controls.
    const Settings settings[] = {
        {w.Splitter1, 170, 350, true, false},
        {w.Splitter2, 295, 100, true, false},
        {w.mySplitter, 98, 350, false, true},
    };
    for (const Settings& s : settings)
    {
        // A bar that was not handed in is skipped, and the others still get their settings.
        if (!s.bar)
            continue;
        s.bar->Minimum = s.minimum;
        s.bar->Maximum = s.maximum;
        s.bar->drawHandle = s.drawHandle;
        s.bar->moveGroups = s.moveGroups;
        s.bar->setExempt(verticalOff, verticalOn, horizontal);
    }
}
} // namespace MainSplitterLayout
