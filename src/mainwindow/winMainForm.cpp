/*
 * Holds the main window's designed layout as one constant table and answers lookups by control
 * name. Each row gives a control, its container, its rectangle in content-area pixels and its
 * anchor edges. `windowRect` returns a rectangle exactly as designed. `parentRect` converts it
 * into the coordinates of the control's direct container. `designSize` gives the designed size of
 * the content area or of any container in the table. Every lookup goes through `find`, and an
 * unknown name produces a null rectangle or an invalid size rather than failing.
 */
#include "mainwindow/winMainForm.h"

#include "mainwindow/winMain.h"

namespace winMainForm {

namespace {

// One-letter aliases for the anchor edges keep each table row on a single aligned line.
constexpr Anchor::Edges L = Anchor::Left;
constexpr Anchor::Edges T = Anchor::Top;
constexpr Anchor::Edges R = Anchor::Right;
constexpr Anchor::Edges B = Anchor::Bottom;
constexpr Anchor::Edges N = Anchor::None;

// clang-format off
const QList<Place> Form = {
    {"boxDomains",              "",                    129,  22, 190, 486, L | T | B},
    {"fldInactiveDomains",      "boxDomains",          149, 216, 138,  20, L | T | R},
    {"groupFTP",                "",                    327,   8, 487, 101, L | T | R},
    {"lblServer",               "groupFTP",            335,  30,  64,  20, N},
    {"fldServer",               "groupFTP",            396,  29, 380,  21, L | R},
    {"ProgressWheel1",          "fldServer",           755,  31,  16,  16, T | R},
    {"lblUsername",             "groupFTP",            335,  55,  64,  20, N},
    {"fldUsername",             "groupFTP",            396,  55, 409,  21, L | R},
    {"lblPassword",             "groupFTP",            335,  81,  64,  20, N},
    {"fldPassword",             "groupFTP",            396,  81, 408,  21, L | R},
    {"btnFTPAction",            "groupFTP",            782,  29,  22,  22, T | R},
    {"groupDomain",             "",                    327, 120, 487,  75, L | T | R},
    {"lblRegistrar",            "groupDomain",         335, 142,  64,  20, N},
    {"fldRegistrar",            "groupDomain",         396, 141, 408,  21, L | R},
    {"spnGettingWhoIs",         "fldRegistrar",        695, 143,  16,  17, T | R},
    {"lblExpires",              "groupDomain",         335, 168,  64,  20, N},
    {"fldExpires",              "groupDomain",         396, 167, 374,  21, L | R},
    {"fldDateProblem",          "fldExpires",          510, 171, 252,  18, R},
    {"fldGettingWhoIs",         "groupDomain",         717, 142,  87,  20, T | R},
    {"btnCalendar",             "groupDomain",         777, 166,  27,  22, R},
    {"groupEmail",              "",                    327, 205, 487, 155, L | T | R | B},
    {"boxEmails",               "groupEmail",          335, 226, 471, 106, L | T | R | B},
    {"emailActionBar",          "groupEmail",          335, 332, 471,  20, L | R | B},
    {"btnEmailThis",            "emailActionBar",      782, 332,  20,  20, R | B},
    {"btnDeleteGroup",          "groupEmail",          368, 329,  13,  19, L | B},
    {"btnAddGroup",             "groupEmail",          346, 329,  13,  19, L | B},
    {"Splitter1",               "",                    320,  -1,   5, 542, L | T | B},
    {"cnvLock",                 "",                   -315, 373,  81,  88, N},
    {"Splitter2",               "",                    321, 365, 504,   8, L | R | B},
    {"tabPanel1",               "",                    327, 370, 487, 157, L | R | B},
    {"fldNotes",                "tabPanel1Page0",      335, 404, 470, 114, L | T | R | B},
    {"boxDNS",                  "tabPanel1Page3",      335, 404, 471,  93, L | T | R | B},
    {"boxLogins",               "tabPanel1Page1",      335, 404, 471,  93, L | T | R | B},
    {"boxSubDomains",           "tabPanel1Page2",      335, 404, 471,  93, L | T | R | B},
    {"boxOwner",                "tabPanel1Page4",      335, 404, 471, 114, L | T | R | B},
    {"boxDB",                   "tabPanel1Page5",      335, 404, 471,  93, L | T | R | B},
    {"loginsActionBar",         "tabPanel1Page1",      335, 495, 471,  20, L | R | B},
    {"btnDeleteLogin",          "tabPanel1Page1",      368, 492,  13,  19, L | B},
    {"btnAddLogin",             "tabPanel1Page1",      346, 492,  13,  19, L | B},
    {"subdomainsActionBar",     "tabPanel1Page2",      335, 495, 471,  20, L | R | B},
    {"btnDeleteGroup11",        "subdomainsActionBar", 368, 492,  13,  19, L | B},
    {"btnAddGroup11",           "subdomainsActionBar", 346, 492,  13,  19, L | B},
    {"DNSActionBar",            "tabPanel1Page3",      335, 495, 471,  20, L | R | B},
    {"btnDeleteDNS",            "tabPanel1Page3",      368, 492,  13,  19, L | B},
    {"btnAddDNS",               "tabPanel1Page3",      346, 492,  13,  19, L | B},
    {"DBActionBar",             "tabPanel1Page5",      335, 495, 471,  20, L | R | B},
    {"btnDeleteDB",             "DBActionBar",         368, 492,  13,  19, L | B},
    {"btnAddDB",                "DBActionBar",         346, 492,  13,  19, L | B},
    {"bar",                     "",                    129, 507, 190,  30, L | B},
    {"btnAction",               "bar",                 175, 514,  15,  16, L | T},
    {"btnAddDomain",            "bar",                 134, 505,  15,  30, L | B},
    {"btnDeleteDomain",         "bar",                 156, 505,  15,  30, L | B},
    {"fldDomainCount",          "bar",                 199, 512, 114,  16, R | B},
    {"cnvFTPCheck",             "",                    830,  32,  18,  16, T | R},
    {"cnvDomainsHeader",        "",                    129,  -1, 190,  24, L | T},
    {"cnvGroupsPopup",          "cnvDomainsHeader",    137,   3,   6,  16, L | T},
    {"fldGroup",                "cnvDomainsHeader",    148,   1, 163,  20, L | T | R},
    {"spnAutoUpdate",           "cnvDomainsHeader",    301,   2,  15,  20, T | R},
    {"boxGroups",               "",                      0,  22, 129, 486, L | T | B},
    {"cnvGroupHeader",          "",                      0,  -1, 129,  24, L | T},
    {"lblGroups",               "cnvGroupHeader",       13,   1,  49,  20, L | T},
    {"groupBar",                "",                      0, 507, 129,  30, L | B},
    {"btnDeleteGroup13",        "groupBar",             29, 505,  15,  30, L | B},
    {"btnAddGroup13",           "groupBar",              5, 505,  15,  30, L | B},
    {"mySplitter",              "",                    126,  -9,   6, 550, L | T | B},
    {"cnvAutoscanButton",       "",                    964, 373,  95,  22, L | T | R},
    {"btnAutoUpdateDomainInfo", "",                    726, 115,  88,  20, T | R},
    // The tab panel's pages: the room under the tabs, as the form's page controls assume it.
    {"tabPanel1Page0",          "tabPanel1",           329, 401, 483, 124, L | T | R | B},
    {"tabPanel1Page1",          "tabPanel1",           329, 401, 483, 124, L | T | R | B},
    {"tabPanel1Page2",          "tabPanel1",           329, 401, 483, 124, L | T | R | B},
    {"tabPanel1Page3",          "tabPanel1",           329, 401, 483, 124, L | T | R | B},
    {"tabPanel1Page4",          "tabPanel1",           329, 401, 483, 124, L | T | R | B},
    {"tabPanel1Page5",          "tabPanel1",           329, 401, 483, 124, L | T | R | B},
};
// clang-format on

} // namespace

// The table is a static constant, so the returned reference stays valid for the program's whole
// run.
const QList<Place>& places()
{
    return Form;
}

const Place* find(const QString& name)
{
    // Linear search in table order that returns the first row whose name matches exactly, case
    // included; a name not in the table gives nullptr.
    for (const Place& p : Form)
        if (name == QLatin1String(p.name))
            return &p;
    return nullptr;
}

QRect windowRect(const QString& name)
{
    const Place* p = find(name);
    // An unknown name gives a default (null) QRect instead of a zero-sized one at the origin.
    return p ? QRect(p->left, p->top, p->width, p->height) : QRect();
}

QRect parentRect(const QString& name)
{
    const Place* p = find(name);
    // An unknown control gives a null rectangle, just as `windowRect` does.
    if (!p)
        return QRect();
    const QRect r(p->left, p->top, p->width, p->height);
    // Since every row is in content-area coordinates, only the direct container's corner is
    // subtracted, whatever the nesting depth: fldServer at (396, 29) in groupFTP at (327, 8)
    // becomes (69, 21), and btnEmailThis at (782, 332) in emailActionBar at (335, 332) becomes
    // (447, 0).
    const Place* c = find(QString::fromLatin1(p->container));
    // A control whose container is "" finds no row, because no row has an empty name, so its
    // rectangle is returned unchanged in content-area coordinates.
    return c ? r.translated(-c->left, -c->top) : r;
}

QSize designSize(const QString& container)
{
    if (container.isEmpty())
        return QSize(winMain::DesignWidth, winMain::DesignHeight);
    const Place* c = find(container);
    // A named container gives its table size, e.g. groupFTP gives 487 x 101; a name not in the
    // table gives an invalid QSize.
    return c ? QSize(c->width, c->height) : QSize();
}

} // namespace winMainForm
