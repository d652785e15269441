#include "mainwindow/winMain.h"

#include "mainwindow/DetailPane.h"
#include "platform/ListBox.h"
#include "shortcuts/winBulkChangeDNS.h"
#include "shortcuts/winEditShortcuts.h"

// The main window's openers of the shortcut list editor and the bulk DNS change.

void winMain::openShortcutEditor(const QString& mode)
{
    if (isLocked())
        return;
    auto* editor = new winEditShortcuts(this, tmrWrite(), m_library);
    editor->mode = mode;
    editor->setUp();
    editor->open();
}

void winMain::openBulkChangeDNS()
{
    if (isLocked() || m_boxDomains->SelCount() < 1)
        return;
    auto* sheet = new winBulkChangeDNS(this, m_boxDomains, m_library);
    // The pane shows the new entries, so an edit of its DNS grid never writes the old ones back.
    connect(sheet, &winBulkChangeDNS::changed, this, [this] {
        if (m_detailPane)
            m_detailPane->showSelection();
    });
    sheet->open();
}
