#include "store/Globals.h"
#include "controls/AKCore.h"
#include "controls/Splitter.h"
#include "mainwindow/DomainListController.h"
#include "mainwindow/GroupsSidebarController.h"
#include "mainwindow/GroupsSidebarFrame.h"
#include "mainwindow/SidebarLayout.h"
#include "mainwindow/winMain.h"
#include "platform/Canvas.h"
#include "platform/ClickLabel.h"
#include "platform/ListBox.h"
#include "platform/Pictures.h"

#include <QPainter>
#include <QTabWidget>

// The main window's handlers for the groups sidebar: its list, header, bar and buttons, the
// groups menu in the domain list's header, showing and hiding the sidebar and its splitter. The
// list's work is done by GroupsSidebarController.

void winMain::animateSidebar(double duration, int curve)
{
    const int G = m_boxGroups->width();
    const int S = int(Globals::splitterOffset);
    const int D = m_boxDomains->width();
    const int minimumWidth = showGroupSidebar ? D + G + 480 : D + 480;
    SidebarLayout layout = SidebarLayout::compute(showGroupSidebar, G, S, m_content->width(), D);
    QList<QWidget*> controls;
    for (const SidebarLayout::Move& move : layout.moves) {
        QWidget* control = m_content->findChild<QWidget*>(move.control, Qt::FindDirectChildrenOnly);
        Q_ASSERT(control);
        controls << control;
    }
    // A layout in one step is put in place now, unless a slide of the same controls is still
    // running (then it follows that slide). Queued for the next frame, it would land on places
    // read before whatever changes the window's size in the meantime (the screen rules at
    // start-up, Reset Window Placement's frame) and undo them.
    bool sliding = false;
    for (const AKTaskPtr& task : AKCore::Tasks())
        sliding = sliding || controls.contains(qobject_cast<QWidget*>(task->Item()));
    const bool atOnce = duration * 1000000 < AKCore::FramePeriod() && !sliding;

    // A minimum above the current width widens the window; a slide lands after that, so its
    // detail pane is laid out for the width the window is about to have. Placed at once, the
    // pane fits the present width and its locked edges follow the widening.
    if (!atOnce)
        layout = SidebarLayout::compute(showGroupSidebar, G, S, qMax(m_content->width(), minimumWidth), D);

    for (qsizetype i = 0; i < layout.moves.size(); ++i) {
        const SidebarLayout::Move& move = layout.moves[i];
        QWidget* control = controls[i];
        const QRect now = control->geometry();
        const QRect target(move.left, now.top(), move.width < 0 ? now.width() : move.width, now.height());
        if (atOnce)
            AKCore::setContentRect(control, target);
        else
            AKCore::Animate(control, target, duration, curve);
    }

    m_Splitter1->Minimum = layout.splitter1Minimum;
    m_Splitter1->Maximum = layout.splitter1Maximum;
    if (layout.mySplitterMaximum)
        m_mySplitter->Maximum = *layout.mySplitterMaximum;
    setMinimumContentWidth(layout.minimumWidth);
}

void winMain::toggleGroupSidebar()
{
    // The View menu's item and its twin in the groups menu alike: a group's name being typed
    // must not stay open, and typed into, in a sidebar slid out of sight.
    endOpenEdits();
    showGroupSidebar = !showGroupSidebar;
    changed = true; // the library file holds whether the sidebar is shown
    animateSidebar(0.3, 26);
}

// ---- The sidebar list's events ----

void winMain::boxGroups_Open()
{
    groupsSidebar();
}

bool winMain::boxGroups_CellBackgroundPaint(ListBoxGraphics& g, int row, int column)
{
    return groupsSidebar()->paintBackground(g, row, column);
}

bool winMain::boxGroups_DoubleClick()
{
    groupsSidebar()->renameSelected();
    return true;
}

void winMain::boxGroups_Change()
{
    groupsSidebar()->selectionChanged();
}

bool winMain::boxGroups_DragReorderRows(int newPosition, int parentRow)
{
    return groupsSidebar()->dragReorder(newPosition, parentRow);
}

bool winMain::boxGroups_SortColumn(int)
{
    return true; // the sidebar keeps the order the user gave it
}

void winMain::boxGroups_CellLostFocus(int row, int column)
{
    groupsSidebar()->cellLostFocus(row, column);
}

bool winMain::boxGroups_KeyDown(const QString& key)
{
    return groupsSidebar()->keyDown(key);
}

void winMain::boxGroups_DropObject(const QMimeData* drag, Qt::DropAction)
{
    groupsSidebar()->drop(drag);
    mGroupRow = m_groupsSidebar->groupRow();
}

bool winMain::boxGroups_DragEnter(const QMimeData* drag, Qt::DropAction)
{
    return groupsSidebar()->dragEnter(drag);
}

bool winMain::boxGroups_DragOver(int x, int y, const QMimeData* drag, Qt::DropAction)
{
    const bool refused = groupsSidebar()->dragOver(x, y, drag);
    mGroupRow = m_groupsSidebar->groupRow();
    return refused;
}

void winMain::boxGroups_DragExit()
{
    groupsSidebar()->clearDropMarks();
}

bool winMain::boxGroups_CellTextPaint(ListBoxGraphics& g, int row, int column)
{
    return groupsSidebar()->paintText(g, row, column);
}

bool winMain::boxGroups_DragRow(QMimeData*, int)
{
    return false; // sidebar rows are never dragged out
}

void winMain::boxGroups_CellTextChange(int row, int column)
{
    groupsSidebar()->cellTextChange(row, column);
}

// ---- Header and bar ----

void winMain::cnvGroupHeader_Paint(QPainter& g)
{
    const QRect r = m_cnvGroupHeader->rect();
    const bool dark = Globals::isDarkAppearance();
    g.fillRect(r, dark ? QColor(0x353535) : QColor(0xE1E1E1));
    g.setPen(dark ? QColor(0x2C2C2C) : QColor(0xC3C3C3));
    g.drawLine(r.width() - 1, 0, r.width() - 1, r.height() - 1);
    g.drawLine(0, r.height() - 1, 0, 0);
}

void winMain::cnvGroupHeader_Open() {}

void winMain::groupBar_Paint(QPainter& g)
{
    const QRect r = m_groupBar->rect();
    g.fillRect(r, Globals::isDarkAppearance() ? QColor(0x656566) : QColor(0x999999));
    g.setPen(QColor(0x7F7F7F));
    g.drawLine(r.width() - 1, r.height() - 1, r.width() - 1, 0);
    g.drawLine(r.width() - 2, r.height() - 1, r.width() - 2, 0);
}

bool winMain::btnDeleteGroup13_MouseDown(int, int)
{
    setLabelPressed(m_btnDeleteGroup13, true);
    return true;
}

void winMain::btnDeleteGroup13_MouseUp(int x, int y)
{
    if (releaseInside(m_btnDeleteGroup13, x, y))
        deleteGroup();
    setLabelPressed(m_btnDeleteGroup13, false);
}

void winMain::btnDeleteGroup13_MouseExit()
{
    setLabelPressed(m_btnDeleteGroup13, false);
}

bool winMain::btnAddGroup13_MouseDown(int, int)
{
    setLabelPressed(m_btnAddGroup13, true);
    return true;
}

void winMain::btnAddGroup13_MouseUp(int x, int y)
{
    if (releaseInside(m_btnAddGroup13, x, y))
        makeNewGroup();
    setLabelPressed(m_btnAddGroup13, false);
}

void winMain::btnAddGroup13_MouseExit()
{
    setLabelPressed(m_btnAddGroup13, false);
}

// ---- The groups menu in the domain list's header ----

void winMain::cnvGroupsPopup_Paint(QPainter& g)
{
    const QRect r = m_cnvGroupsPopup->rect();
    if (m_library.domainGroups.isEmpty()) {
        g.setPen(QColor(0xED, 0xF3, 0xFE));
        g.drawRect(r.adjusted(0, 0, -1, -1));
        return;
    }
    if (isRetina() > 1.0f)
        g.drawPixmap(r, showingGroupsPopup ? trigroupshl2x() : trigroups2x());
    else
        g.drawPixmap(0, 0, showingGroupsPopup ? trigroupshl() : trigroups());
}

bool winMain::cnvGroupsPopup_MouseDown(int, int)
{
    if (m_library.domainGroups.isEmpty())
        return false;
    showingGroupsPopup = true;
    setLabelColour(m_fldGroup, QColor(0x00, 0x99, 0xE9));
    m_cnvGroupsPopup->repaint();
    m_fldGroup->repaint();
    showGroupsPopup();
    showingGroupsPopup = false;
    setLabelColour(m_fldGroup, Globals::isDarkAppearance() ? QColor(0xC6, 0xC6, 0xC6) : QColor(0x57, 0x57, 0x57));
    m_cnvGroupsPopup->repaint();
    m_fldGroup->repaint();
    return false;
}

bool winMain::fldGroup_MouseDown(int x, int y)
{
    return cnvGroupsPopup_MouseDown(x, y);
}

void winMain::showGroupsPopup()
{
    const QPoint at = m_cnvDomainsHeader->mapToGlobal(QPoint(0, 25));
    groupsSidebar()->showGroupsMenu(at, showGroupSidebar);
}

// ---- Group commands ----

void winMain::makeNewGroup()
{
    endOpenEdits();
    groupsSidebar()->makeNewGroup();
}

void winMain::deleteGroup()
{
    endOpenEdits();
    groupsSidebar()->deleteGroup();
}

bool winMain::_FileNewGroup_Action()
{
    makeNewGroup();
    return true;
}

bool winMain::_ViewShowGroupsSidebar_Action()
{
    toggleGroupSidebar();
    return true;
}

// ---- The sidebar's splitter ----

void winMain::mySplitter_MouseEnter()
{
    m_mySplitter->setCursor(Qt::SplitHCursor);
    m_mySplitter->moveGroups = true;
}

void winMain::mySplitter_MouseUp(int, int)
{
    const int G = m_boxGroups->width();
    const GroupsSidebarFrame::Limits limits =
        GroupsSidebarFrame::afterSidebarDrag(G, m_boxDomains->width(), showGroupSidebar);
    groupSplitterOffset = G;
    // The drag took its room from the list: the list's stored width follows, or the next start
    // would give the list its old width back and move the splitter beside it.
    Globals::splitterOffset = m_boxDomains->width();
    m_Splitter1->Minimum = limits.splitter1Minimum;
    m_Splitter1->Maximum = limits.splitter1Maximum;
    setMinimumContentWidth(limits.minimumWidth);
    changedLocal = true;
}

void winMain::tmrSetup_Action()
{
    m_mySplitter->Maximum = GroupsSidebarFrame::setupMaximum(m_boxGroups->width(), m_boxDomains->width());
}
