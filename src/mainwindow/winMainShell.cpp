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

MainWindowLink mainWindowAppLink()
{
    MainWindowLink link;
    link.hasUnsavedChanges = [] {
        winMain* window = winMain::existing();
        return window && window->changed;
    };
    link.saveLibrary = [](QString* error) {
        winMain* window = winMain::existing();
        return !window || window->run().saveLibraryNow(error);
    };
    link.libraryInMemory = [](QString* error) {
        winMain* window = winMain::existing();
        if (!window)
            return QByteArray();
        LibraryStore& store = window->run().store();
        // One a read under way put in memory is not the user's yet.
        if (!store.holdsUsersLibrary() || store.readReplacesLibrary())
            return QByteArray();
        return store.currentLibraryBytes(error);
    };
    link.isLocked = [] {
        winMain* window = winMain::existing();
        return winLogin::current() != nullptr || (window && window->cnvLock() && !window->cnvLock()->isHidden());
    };
    link.closeRequest = [](bool quitting) {
        winMain* window = winMain::existing();
        return window && window->Event_CancelClose(quitting);
    };
    link.quitCalledOff = [] {
        if (winMain* window = winMain::existing())
            window->run().quitCalledOff();
    };
    link.endSession = [] {
        winMain* window = winMain::existing();
        return !window || window->run().endSession();
    };
    link.saveForSession = [] {
        winMain* window = winMain::existing();
        return !window || window->run().saveForSession();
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

namespace {

// The preferences window's way into the main window; a child of the window, so it unregisters
// when the window goes.
class PrefsHost : public QObject, public winPrefs::Host
{
public:
    explicit PrefsHost(winMain* window)
        : QObject(window)
        , m_window(window)
    {
        winPrefs::setHost(this);
    }
    ~PrefsHost() override
    {
        if (winPrefs::host() == this)
            winPrefs::setHost(nullptr);
    }

    QWidget* dialogParent() const override { return m_window; }
    bool isLocked() const override
    {
        return m_window && (m_window->isLocked() || winLogin::current() || m_window->dontSaveData);
    }
    bool useDropbox() const override { return m_window && m_window->useDropbox; }
    void setUseDropbox(bool on) override
    {
        if (!m_window)
            return;
        m_window->useDropbox = on;
        m_window->Event_Activate();
    }
    bool writePrefs(QString* error) override
    {
        if (!m_window)
            return false;
        return m_window->run().saveLibraryNow(error);
    }
    void endOpenEdits() override
    {
        if (m_window)
            m_window->endOpenEdits(true);
    }
    void readPrefs() override
    {
        if (m_window)
            m_window->run().readMovedLibrary();
    }
    void readLinkedBack() override
    {
        if (m_window)
            m_window->readPrefs();
    }
    bool takeLocalFile(KeptAside* kept, QString* error, bool* replaced) override
    {
        *replaced = false;
        bool readFirst = false;
        if (!m_window || !m_window->run().store().takeLocalFile(kept, error, &readFirst))
            return false;
        return !readFirst || m_window->run().readLibraryLeftHere(error, replaced);
    }
    quint64 libraryReplacements() const override
    {
        return m_window ? m_window->run().store().replacements() : 0;
    }
    void readChangedLibrary() override
    {
        // When it cannot be read now, the save that follows says so. (An end asks for no read.)
        if (m_window)
            (void)m_window->run().store().readChangedFileFirst();
    }
    void applyIdleLock() override
    {
        if (m_window)
            m_window->run().idleTimer()->applyPreferences();
    }
    void markChanged() override
    {
        if (m_window)
            m_window->changed = true;
    }

private:
    QPointer<winMain> m_window;
};

} // namespace

void winMain::linkPreferences()
{
    // The window made last is the one the preferences save into.
    new PrefsHost(this);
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
