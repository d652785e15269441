#include "controls/MainSplitterLayout.h"

#include "controls/Splitter.h"

#include <QWidget>

#include <cstring>

namespace MainSplitterLayout
{
namespace
{
struct FormEntry
{
    const char* name;
    QRect rect;
};

// The main window's directly placed controls as its form gives them (content area 825 x 536).
// clang-format off
const FormEntry Form[] = {
    {"boxGroups",               QRect(0, 22, 129, 486)},
    {"cnvGroupHeader",          QRect(0, -1, 129, 24)},
    {"groupBar",                QRect(0, 507, 129, 30)},
    {"mySplitter",              QRect(126, -9, 6, 550)},
    {"boxDomains",              QRect(129, 22, 190, 486)},
    {"cnvDomainsHeader",        QRect(129, -1, 190, 24)},
    {"bar",                     QRect(129, 507, 190, 30)},
    {"Splitter1",               QRect(320, -1, 5, 542)},
    {"groupFTP",                QRect(327, 8, 487, 101)},
    {"groupDomain",             QRect(327, 120, 487, 75)},
    {"btnAutoUpdateDomainInfo", QRect(726, 115, 88, 20)},
    {"groupEmail",              QRect(327, 205, 487, 155)},
    {"Splitter2",               QRect(321, 365, 504, 8)},
    {"tabPanel1",               QRect(327, 370, 487, 157)},
    {"cnvFTPCheck",             QRect(830, 32, 18, 16)},
    {"cnvAutoscanButton",       QRect(964, 373, 95, 22)},
    {"cnvLock",                 QRect(-315, 373, 81, 88)},
    {"fldSearch",               QRect(-84, -82, 295, 32)},
    {"popSearch",               QRect(217, -82, 22, 22)},
};
// clang-format on

void place(QWidget* widget, const char* name)
{
    if (widget)
        widget->setGeometry(formRect(name));
}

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

QRect formRect(const char* name)
{
    for (const FormEntry& entry : Form)
    {
        if (std::strcmp(entry.name, name) == 0)
            return entry.rect;
    }
    return {};
}

void placeAll(const MainSplitterWidgets& w)
{
    place(w.boxGroups, "boxGroups");
    place(w.cnvGroupHeader, "cnvGroupHeader");
    place(w.groupBar, "groupBar");
    place(w.mySplitter, "mySplitter");
    place(w.boxDomains, "boxDomains");
    place(w.cnvDomainsHeader, "cnvDomainsHeader");
    place(w.bar, "bar");
    place(w.Splitter1, "Splitter1");
    place(w.groupFTP, "groupFTP");
    place(w.groupDomain, "groupDomain");
    place(w.btnAutoUpdateDomainInfo, "btnAutoUpdateDomainInfo");
    place(w.groupEmail, "groupEmail");
    place(w.Splitter2, "Splitter2");
    place(w.tabPanel1, "tabPanel1");
    place(w.cnvFTPCheck, "cnvFTPCheck");
    place(w.cnvAutoscanButton, "cnvAutoscanButton");
    place(w.cnvLock, "cnvLock");
    place(w.fldSearch, "fldSearch");
    place(w.popSearch, "popSearch");
}

void setUp(const MainSplitterWidgets& w)
{
    // Controls a split never touches, by identity.
    const QSet<QWidget*> verticalOff = present({w.cnvFTPCheck, w.fldSearch, w.popSearch, w.boxGroups, w.groupBar,
                                                w.cnvGroupHeader, w.mySplitter, w.btnAutoUpdateDomainInfo});
    const QSet<QWidget*> verticalOn = present({w.cnvFTPCheck, w.fldSearch, w.popSearch, w.groupFTP, w.groupEmail,
                                               w.groupDomain, w.tabPanel1, w.Splitter1, w.Splitter2,
                                               w.btnAutoUpdateDomainInfo});
    const QSet<QWidget*> horizontal = present({w.groupFTP, w.groupDomain, w.cnvAutoscanButton,
                                               w.btnAutoUpdateDomainInfo});
    struct Settings
    {
        Splitter* bar;
        int minimum;
        int maximum;
        bool drawHandle;
        bool moveGroups;
    };
    const Settings settings[] = {
        {w.Splitter1, 170, 350, true, false},
        {w.Splitter2, 295, 100, true, false},
        {w.mySplitter, 98, 350, false, true},
    };
    for (const Settings& s : settings)
    {
        if (!s.bar)
            continue;
        s.bar->Minimum = s.minimum;
        s.bar->Maximum = s.maximum;
        s.bar->drawHandle = s.drawHandle;
        s.bar->moveGroups = s.moveGroups;
        s.bar->setExempt(verticalOff, verticalOn, horizontal);
        // mySplitter overlaps both lists by 3 pixels: the bars must stay on top to be grabbed.
        s.bar->raise();
    }
}
} // namespace MainSplitterLayout
