// The window's ends (the close, the quit, the session's end) and what the close request asks of the
// window.
#include "mainwindow/winMainRun.h"

#include "mainwindow/winMain.h"
#include "platform/ApplicationQuit.h"
#include "platform/ClipboardGuard.h"
#include "platform/KeyboardActivity.h"
#include "platform/UserMessages.h"
#include "prefs/winLogin.h"
#include "store/Globals.h"
#include "store/IdleTimer.h"
#include "store/UnsavedChangesKeeper.h"
#include "store/WindowFile.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

bool winMainRun::closeRequest(bool quitting)
{
    // The user's close or quit: what it has to say (a save that failed, a calendar file it could
    // not sync) is read before the program ends.
    const KeyboardActivity::UserRequest request;
    // What is still being typed in belongs to the library that the close saves.
    m_window.endOpenEdits(true);
    m_closing = true;
    const auto closed = qScopeGuard([this] { m_closing = false; });
    return m_close.handle(quitting);
}

bool winMainRun::endSession()
{
    m_endingSession = true;
    m_store.setProgramEnding(true);
    const auto ended = qScopeGuard([this] {
        m_endingSession = false;
        m_store.setProgramEnding(false);
    });
    m_window.endOpenEdits(true);
    return m_close.endSession();
}

bool winMainRun::saveForSession()
{
    // The session manager waits for the answer, and nobody may be asked: a message of this save
    // (another computer's save was read and the changes here kept aside) shows once the answer is
    // sent. While locked, messages wait for the unlock anyway.
    const bool holdHere = !locked;
    if (holdHere)
        UserMessages::holdMessages();
    m_savingForSession = true;
    const bool saved = m_close.saveForSession();
    m_savingForSession = false;
    if (holdHere)
        QTimer::singleShot(0, this, [this] {
            if (!locked)
                UserMessages::releaseMessages();
        });
    return saved;
}

// ---- CloseRequest::Host ----

void winMainRun::stopIdleTimer()
{
    m_idle->stop();
}

bool winMainRun::dontSaveData() const
{
    // A library still being read is not the user's yet: an end meanwhile saves and syncs nothing.
    return m_window.dontSaveData || m_store.readInProgress();
}

void winMainRun::setDontSaveData(bool on)
{
    m_window.dontSaveData = on;
}

bool winMainRun::loginAsking() const
{
    return winLogin::current() != nullptr;
}

bool winMainRun::libraryUnsaved() const
{
    // Before the open has finished (the start's login answered with Quit) nothing is the user's
    // change yet, nor is a library a read still under way put in memory. One the read left as it
    // was (another computer's save found unreadable, its question up) is the user's, changes and all.
    return m_window.changed && !openPending && !m_store.readReplacesLibrary();
}

bool winMainRun::changedLocal() const
{
    return m_window.changedLocal;
}

bool winMainRun::saveLibrary(QString* error)
{
    // A library that could not be read stays as it is on disk; with nothing new in memory there
    // is nothing to save. (The library in memory, the only copy then, is kept aside at an end.)
    if (m_store.savingBlocked() && !m_window.changed)
        return true;
    // Kept read-only over the file that could not be read, as the read's question says: nothing is
    // saved over the file, and that is no failure. A quit goes ahead without telling of a failed
    // save, and a session's save request is answered as saved; what is new in memory is the end's
    // to keep in a side file (keepUnsaved).
    if (m_store.keptReadOnly())
        return true;
    // A save that fails leaves the library marked changed whatever it held before.
    m_changedBeforeSave = m_window.changed;
    return saveLibraryNow(error);
}

OnlyCopy winMainRun::onlyCopyHere() const
{
    // A library a read put in memory, or replaced since, holds nothing of the user's.
    if (openPending || m_store.readReplacesLibrary())
        return OnlyCopy::No;
    return m_store.onlyCopy();
}

bool winMainRun::holdsUsersLibrary() const
{
    return !openPending && !m_store.readReplacesLibrary() && m_store.holdsUsersLibrary();
}

QString winMainRun::sideFileHoldingTheLibrary() const
{
    if (openPending || m_store.readReplacesLibrary())
        return QString();
    return m_store.sideFileHoldingTheLibrary();
}

QString winMainRun::keepUnsaved(bool wholeLibrary, QString* error)
{
    // What could not be saved (another computer's change not read, the library read-only, its
    // folder away, a read under way) is kept beside the library, as a re-read keeps it; so is the
    // whole library, changed or not, when no file on disk can be read. A library a read put in
    // memory, or replaced since, holds nothing of the user's.
    if (openPending || m_store.readReplacesLibrary())
        return QString();
    if (!wholeLibrary && !(m_changedBeforeSave && m_window.changed))
        return QString();
    return keepLibraryAside(error);
}

bool winMainRun::saveWindowFile(QString* error)
{
    return WindowFile::writeLocalPrefs(m_window.library(), error);
}

bool winMainRun::clipboardRestorePending() const
{
    return ClipboardGuard::instance().pending();
}

void winMainRun::restoreClipboard()
{
    m_window.restoreClipboard();
}

void winMainRun::hideWindow()
{
    m_window.hide();
}

bool winMainRun::closeOtherWindows()
{
    ApplicationQuit* application = ApplicationQuit::instance();
    return !application || application->closeOtherWindows();
}

bool winMainRun::requestQuit()
{
    if (quitApplication) {
        quitApplication();
        return true;
    }
    // The preferences decide before this window closes: a quit they refuse leaves it open.
    if (!closeOtherWindows())
        return false;
    // Later, from the event loop: the close request that asks is still running.
    QMetaObject::invokeMethod(
        qApp,
        [] {
            if (ApplicationQuit* app = ApplicationQuit::instance())
                app->requestQuit();
            else
                QCoreApplication::quit();
        },
        Qt::QueuedConnection);
    return true;
}

void winMainRun::runCalendarSync()
{
    if (calendarSync)
        calendarSync();
    else
        m_window.iCalStuff();
}

void winMainRun::closeCancelled(bool windowHidden)
{
    // A close that did not end the run must not leave the idle lock switched off.
    m_idle->applyPreferences();
    if (windowHidden) {
        // Hidden while interval scanning goes on: whoever shows it again meets the lock.
        if (Globals::restrictAccess)
            m_window.lockWindow(false);
        return;
    }
    if (locked) {
        // The login window's Quit was called off: the lock screen needs its way in again. Looked
        // at once the login has finished closing (a quit refused at once is called off as it
        // closes); a login still asking stays as it is.
        QPointer<winMain> window(&m_window);
        QTimer::singleShot(0, &m_window, [window] {
            if (window && window->isLocked() && !winLogin::current())
                window->lockWindow(false);
        });
    }
}

QWidget* winMainRun::dialogParent() const
{
    return &m_window;
}
