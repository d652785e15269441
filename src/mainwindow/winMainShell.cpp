#include "mainwindow/winMain.h"
#include "mainwindow/MainWindowLink.h"

#include "calendar/winCalSync.h"
#include "controls/Splitter.h"
#include "mainwindow/ShellCommands.h"
#include "mainwindow/winMainRun.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/ListBox.h"
#include "platform/UserMessages.h"
#include "prefs/winLogin.h"
#include "prefs/winPrefs.h"
#include "scanner/winTest.h"
#include "store/Globals.h"
#include "store/IdleTimer.h"

// The main window's handlers for the commands of the application shell that the main window serves, and the
// windows they open.
// A handler whose part of the program is not built yet is empty; once it is, it hands its work on.

MainWindowLink mainWindowAppLink()
{
    MainWindowLink link;
    link.hasUnsavedChanges = [] {
        winMain* window = winMain::existing();
        return window && window->changed;
    };
    link.saveLibrary = [] {
        if (winMain* window = winMain::existing())
            window->writePrefs();
    };
    link.isLocked = [] {
        winMain* window = winMain::existing();
        return winLogin::current() != nullptr || (window && window->cnvLock() && !window->cnvLock()->isHidden());
    };
    link.closeRequest = [](bool quitting) {
        winMain* window = winMain::existing();
        return window && window->Event_CancelClose(quitting);
    };
    link.endSession = [] {
        if (winMain* window = winMain::existing())
            window->run().endSession();
    };
    return link;
}

void winMain::iCalStuff()
{
    // The run's own copy, taken here on the main thread: the library may be re-read or edited by
    // timers while the sheet is up.
    CalendarSync::Input input;
    input.theCalendar = Globals::theCalendar;
    input.now = Clock::instance().now();
    for (qsizetype i = 1; i < m_library.myDomains.size(); ++i)
        input.domains.append({m_library.myDomains[i].name, m_library.myDomains[i].expiration});
    const QString error = winCalSync::runSheet(input, this);
    if (!error.isEmpty())
        UserMessages::show(this,
                           QStringLiteral("The Expiration Dates Could Not Be Synced"),
                           error,
                           UserMessages::Kind::Warning);
}

void winMain::linkPreferences()
{
    QPointer<winMain> self(this);
    winPrefs::Host host;
    host.mainWindow = this;
    // Locked, or the person at the lock screen chose Quit: the settings are out of reach.
    host.isLocked = [self] { return self && (self->isLocked() || winLogin::current() || self->dontSaveData); };
    host.useDropbox = [self] { return self && self->useDropbox; };
    host.setUseDropbox = [self](bool on) {
        if (!self)
            return;
        self->useDropbox = on;
        self->Event_Activate();
    };
    host.writePrefs = [self](QString* error) {
        if (!self)
            return false;
        const bool saved = self->run().saveLibraryNow(error);
        if (saved)
            self->changed = false;
        return saved;
    };
    host.readPrefs = [self] {
        if (self)
            self->readPrefs();
    };
    host.applyIdleLock = [self] {
        if (self)
            self->run().idleTimer()->applyPreferences();
    };
    winPrefs::setHost(host);
}

QString winMain::returnFormattedTextDate(const QDateTime& date, bool withTime)
{
    return CalendarSync::formattedTextDate(date, withTime);
}

bool winMain::_fileClose_Action()
{
    close();
    return false;
}

bool winMain::_helpQuilloryHelp_Action()
{
    ShellCommands::openManual(this);
    return false;
}

bool winMain::_fileScanDomains_Action()
{
    ShellCommands::scanDomains(qobject_cast<winTest*>(w), this);
    return false;
}

bool winMain::_WindowMinimize_Action()
{
    ShellCommands::minimize(this);
    return false;
}

bool winMain::_AppleProvideFeedback_Action()
{
    ShellCommands::provideFeedback(this);
    return false;
}

bool winMain::_windowReset_Action()
{
    // Frame and splitters back to their defaults, then the panes laid out at once.
    setContentFrame(ShellCommands::ResetFrame);
    Globals::splitterOffset = 170;
    groupSplitterOffset = 129;
    // The shown sidebar takes the width stored for it, as at start-up; otherwise the window
    // would show one width and the next start another.
    if (showGroupSidebar) {
        m_mySplitter->moveGroups = true;
        m_mySplitter->VerticalSplit(int(groupSplitterOffset) - m_boxGroups->width());
    }
    animateSidebar(0.0001, 0);
    return false;
}
