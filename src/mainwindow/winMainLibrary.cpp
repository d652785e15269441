#include "controls/Splitter.h"
#include "mainwindow/winMain.h"
#include "mainwindow/winMainRun.h"
#include "platform/AppConfig.h"
#include "platform/ApplicationQuit.h"
#include "platform/BlowfishCipher.h"
#include "platform/ListBox.h"
#include "platform/Paths.h"
#include "platform/UserMessages.h"
#include "store/Globals.h"
#include "store/LegacyConverter.h"
#include "store/WindowFile.h"

#include <QFileInfo>

// The main window's handlers for the library file and the window file: reading, saving, the
// autosave tick, the Save command, the list splitter and the close request.

void winMain::readPrefs()
{
    // Filling the lists and the pane again moves the keyboard (the sidebar takes it with its
    // selection) or leaves it nowhere (the field typed in is disabled while the pane empties).
    // The user cannot move it meanwhile, as every question of the read is modal, so it goes back
    // to the control that had it when that control is still there to take it.
    const QPointer<QWidget> typingIn = focusWidget();
    run().readLibrary();
    if (typingIn && typingIn != focusWidget() && !isLocked() && typingIn->isEnabled() && typingIn->isVisible())
        typingIn->setFocus(Qt::OtherFocusReason);
}

void winMain::writePrefs()
{
    winMainRun& r = run();
    QString error;
    if (!r.saveLibraryNow(&error))
        r.reportSaveFailure(error, false);
}

void winMain::convertData()
{
    // Never over an existing library; the library reader converts on its own when it finds none.
    const QString target = Paths::libraryFile();
    if (QFileInfo::exists(target) || !LegacyConverter::hasLegacyData())
        return;
    QString error;
    if (!LegacyConverter::convertData(target, BlowfishCipher(AppConfig::libraryKey()), &error)) {
        UserMessages::show(this, LegacyConverter::QuestionMessage, error, UserMessages::Kind::Error);
        return;
    }
    if (run().store().hooks.askDeleteOldData && run().store().hooks.askDeleteOldData())
        LegacyConverter::removeLegacyData();
}

void winMain::readLocalPrefs()
{
    WindowFile::readLocalPrefs(m_library);
}

void winMain::writeLocalPrefs()
{
    QString error;
    if (!run().saveWindowFile(&error))
        run().reportSaveFailure(error, false, true);
}

void winMain::tmrWrite_Action()
{
    winMainRun& r = run();
    QString error;
    bool windowFileOnly = false;
    if (!r.autosave(&error, &windowFileOnly))
        r.reportSaveFailure(error, false, windowFileOnly);
}

bool winMain::_fileSave_Action()
{
    winMainRun& r = run();
    QString error;
    bool windowFileOnly = false;
    if (!r.store().saveCommand(&error, &windowFileOnly))
        r.reportSaveFailure(error, true, windowFileOnly);
    return true;
}

void winMain::Splitter1_MouseEnter()
{
    m_Splitter1->setCursor(Qt::SplitHCursor);
}

void winMain::Splitter1_MouseUp(int, int)
{
    const int list = m_boxDomains->width();
    const int sidebar = m_boxGroups->width();
    Globals::splitterOffset = list;
    m_mySplitter->Maximum = WindowFile::sidebarSplitterMaximum(sidebar, list);
    setMinimumContentWidth(WindowFile::minimumWindowWidth(showGroupSidebar, sidebar, list));
    changedLocal = true;
}

bool winMain::Event_CancelClose(bool appQuitting)
{
    // Closing the window as part of a quit (File > Quit, the login window's Quit) is a quit.
    const ApplicationQuit* app = ApplicationQuit::instance();
    const bool quitting = appQuitting || (app && app->isQuitting());
    return run().closeRequest(quitting);
}
