#include "app/Globals.h"
#include "controls/AKCore.h"
#include "controls/Splitter.h"
#include "mainwindow/SidebarLayout.h"
#include "mainwindow/winMain.h"
#include "platform/ListBox.h"

#include <QTabWidget>

void winMain::animateSidebar(double duration, int curve)
{
    const int G = m_boxGroups->width();
    const int S = int(Globals::splitterOffset);
    const int D = m_boxDomains->width();
    const int minimumWidth = showGroupSidebar ? D + G + 480 : D + 480;
    // A minimum above the current width widens the window at once, so the detail pane is laid
    // out for the width the window is about to have.
    const int W = qMax(m_content->width(), minimumWidth);
    const SidebarLayout layout = SidebarLayout::compute(showGroupSidebar, G, S, W, D);

    for (const SidebarLayout::Move& move : layout.moves) {
        QWidget* control = m_content->findChild<QWidget*>(move.control, Qt::FindDirectChildrenOnly);
        Q_ASSERT(control);
        const QRect now = control->geometry();
        AKCore::Animate(control,
                        QRect(move.left, now.top(), move.width < 0 ? now.width() : move.width, now.height()),
                        duration,
                        curve);
    }

    m_Splitter1->Minimum = layout.splitter1Minimum;
    m_Splitter1->Maximum = layout.splitter1Maximum;
    if (layout.mySplitterMaximum)
        m_mySplitter->Maximum = *layout.mySplitterMaximum;
    setMinimumContentWidth(layout.minimumWidth);
}
