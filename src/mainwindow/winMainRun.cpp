#include "mainwindow/winMainRun.h"

#include "mainwindow/DomainListController.h"
#include "mainwindow/GroupsSidebarController.h"
#include "mainwindow/LockCovers.h"
#include "mainwindow/winMain.h"
#include "platform/AppConfig.h"
#include "platform/KeyboardActivity.h"
#include "platform/ListBox.h"
#include "platform/Menu.h"
#include "platform/ModeTimer.h"
#include "platform/Paths.h"
#include "platform/UserMessages.h"
#include "prefs/DropboxLink.h"
#include "prefs/winLogin.h"
#include "prefs/winPrefs.h"
#include "scanner/winTest.h"
#include "services/StartupUpdateCheck.h"
#include "services/winNotes.h"
#include "store/IdleTimer.h"
#include "store/LibraryWatcher.h"
#include "store/UnsavedChangesKeeper.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QScopeGuard>
#include <QGuiApplication>
#include <QTimer>

#include <utility>


namespace {

// How often an autosave held back by typing looks whether the user has paused.
constexpr int LookForAPauseMs = 100;

} // namespace

winMainRun::winMainRun(winMain& window)
    : QObject(&window)
    , m_window(window)
    , m_store(window.library())
    , m_idle(new IdleTimer(this))
    , m_lockCovers(new LockCovers(&window))
    , m_close(*this)
    , m_autosaveAtPause(new QTimer(this))
{
    setObjectName(QStringLiteral("winMainRun"));
    m_autosaveAtPause->setInterval(LookForAPauseMs);
    connect(m_autosaveAtPause, &QTimer::timeout, this, [this] {
        if (!autosaveMayRun())
            return;
        // Not while the autosave is switched off (the shortcut editor is open): its next tick saves.
        if (m_window.tmrWrite() && m_window.tmrWrite()->mode() != ModeTimer::Off)
            m_window.tmrWrite_Action();
        else
            stopHoldingAutosave();
    });
    connect(m_idle, &IdleTimer::becameIdle, &m_window, &winMain::tmrReLogin_Action);
    installHooks();
    // A window hidden while the access lock is on asks for the password when it comes back.
    m_window.installEventFilter(this);
}

winMainRun::~winMainRun()
{
    // Nobody answers this window's questions any more.
    UserMessages::takeBack(m_readQuestion);
    UserMessages::takeBack(m_olderDataQuestion);
}

winMainRun::WatcherHold::WatcherHold(LibraryWatcher* watcher)
    : m_watcher(watcher)
{
    if (m_watcher)
        m_watcher->hold();
}

winMainRun::WatcherHold::~WatcherHold()
{
    if (m_watcher)
        m_watcher->release();
}

void winMainRun::installHooks()
{
    LibraryHooks& h = m_store.hooks;
    h.setUserChanged = [this](bool on) {
        m_window.userChanged = on;
    };
    h.applySortOrder = [this](int column, const QString& menuItem) {
        if (!menuItem.isEmpty())
            if (QAction* item = Menu::instance()->item(menuItem))
                item->setChecked(true);
        Q_UNUSED(column);
        m_window.keepingTheKeyboard([this] { m_window.domainList()->applyStoredSortOrder(); });
    };
    h.fillSidebar = [this](int row) {
        m_window.keepingTheKeyboard([this, row] {
            ListBox* box = m_window.boxGroups();
            m_window.groupsSidebar()->fillFromLibrary();
            // Selecting the row refills the domain list through the sidebar's change handler.
            if (box->ListIndex() == row && box->SelCount() == 1)
                m_window.boxGroups_Change();
            else
                box->setListIndex(row);
        });
    };
    h.armReLoginTimer = [this](int periodMs) {
        m_idle->arm(periodMs);
    };
    h.lockWindow = [this] {
        // A re-read of another computer's save comes by itself; the read at the start answers the
        // user's start.
        m_window.keepingTheKeyboard([this] { m_window.lockWindow(true, m_readingChangedFile); });
    };
    h.setupScanner = [this] {
        if (auto* scanner = qobject_cast<winTest*>(m_window.w.data()))
            scanner->setup();
    };
    h.readChangedFile = [this](QString* error) {
        return readChangedLibrary(error);
    };
    h.recordBeingNamed = [this] {
        return m_window.boxDomains()->isEditing() ? m_window.domainList()->newDomainBeingNamed() : QString();
    };
    h.openEditsInto = [this](LibraryData& data) {
        // A grid stores its cell as it is typed; the lists hold a name in their editor until it ends.
        if (m_window.domainList())
            m_window.domainList()->writeOpenNameInto(data);
        if (m_window.groupsSidebar())
            m_window.groupsSidebar()->writeOpenNameInto(data);
    };
    h.offerToDeleteOldData = [this] {
        askAboutOlderData();
    };
    h.librarySaved = [this] {
        // A failure of the library's save told before (the file could not be read, the folder
        // could not be written) is over: its notice goes, and the next one is told again.
        libraryFailureOver();
        // So is what the read asked about the file this save wrote over: the library is in it now.
        if (readAskedAbout(Paths::libraryFile()))
            readQuestionOver();
    };
}

void winMainRun::preferencesFollowRead()
{
    // Preferences left open show what is in effect: what was read, or what the user set there.
    if (m_lastLoad.status != LoadStatus::Unreadable)
        if (winPrefs* prefs = winPrefs::current())
            prefs->libraryRead();
}

bool winMainRun::autosave(QString* error, bool* windowFileOnly)
{
    // A close request saves, looks and asks for itself: a tick in the loop of its question would
    // make what the question says of the files untrue while it is up, or say it twice.
    if (m_closing)
        return true;
    // Someone who types on without a pause has the save at the pause, or at a break between words
    // once it was held back for a whole period; a lock, a quit or the session's end saves what is
    // there without waiting.
    if (!autosaveMayRun()) {
        if (m_autosaveHeldSinceMs < 0)
            m_autosaveHeldSinceMs = KeyboardActivity::nowMs();
        m_autosaveAtPause->start();
        return true;
    }
    const bool typingOn = KeyboardActivity::keysStillComing();
    stopHoldingAutosave();
    // Run at a break between words: the next, held back again, comes a whole period after this
    // one, not a period after the next tick.
    if (typingOn)
        m_autosaveHeldSinceMs = KeyboardActivity::nowMs();
    // The bytes last read or saved here back in the place of a file the read asked about, found by
    // this look before the watcher's: what was asked is over, as when the watcher finds them.
    const QString path = Paths::libraryFile();
    const FileStamp now = FileStamp::of(path);
    // Our own bytes back under other numbers are known as they are now before this save looks.
    LibraryWatcher::knowOwnBytesBack(path, now);
    if (LibraryWatcher::holdsKnownLibrary(path, now))
        knownLibraryBack(path);
    // The read's question promises what the folders allow now.
    readQuestionFollowsTheFolders();
    m_autosaving = true;
    const auto done = qScopeGuard([this] { m_autosaving = false; });
    bool onlyTheWindowFile = false;
    const bool saved = m_store.autosaveTick(error, &onlyTheWindowFile);
    return keepingWhatNoFileHolds(saved, onlyTheWindowFile, windowFileOnly);
}

bool winMainRun::saveCommand(QString* error, bool* windowFileOnly)
{
    bool onlyTheWindowFile = false;
    const bool saved = m_store.saveCommand(error, &onlyTheWindowFile);
    return keepingWhatNoFileHolds(saved, onlyTheWindowFile, windowFileOnly);
}

bool winMainRun::keepingWhatNoFileHolds(bool saved, bool onlyTheWindowFile, bool* windowFileOnly)
{
    if (windowFileOnly)
        *windowFileOnly = onlyTheWindowFile;
    // The library's save failed when more than the window file was not written.
    keepWhileReadOnly(!saved && !onlyTheWindowFile);
    return saved;
}

void winMainRun::keepWhileReadOnly(bool saveFailed)
{
    // No file that can be read holds what is open here (whatever came in the library's place since),
    // or the save that should have written what was changed failed: against a crash, the one side
    // file an end would write holds it, written again as it changes.
    if (openPending || m_store.readReplacesLibrary())
        return;
    const OnlyCopy onlyCopy = m_store.onlyCopy();
    const bool changesUnsaved = saveFailed && m_window.changed;
    if (onlyCopy == OnlyCopy::No && !changesUnsaved)
        return;
    if (!m_store.sideFileHoldingTheLibrary().isEmpty())
        return;
    const QString notHeld = onlyCopy != OnlyCopy::No
                                ? QStringLiteral("No file that can be read holds the library (%1)").arg(fileOnDisk(onlyCopy))
                                : QStringLiteral("The changes could not be saved in the library file");
    QString why;
    const QString before = readOnlySideFile().path;
    const QString side = writeLibraryAside(&why);
    if (side.isEmpty()) {
        if (why != m_readOnlyKeepError)
            qWarning("%s, and what is open here could not be kept in a side file: %s", qUtf8Printable(notHeld),
                     qUtf8Printable(why));
        m_readOnlyKeepError = why;
        return;
    }
    m_readOnlyKeepError.clear();
    if (side != before)
        qWarning("%s: what is open here is kept in the file “%s”, written again as it changes, until it can be "
                 "saved.",
                 qUtf8Printable(notHeld), qUtf8Printable(QDir::toNativeSeparators(side)));
    m_readOnlySide = UnsavedChangesKeeper::lastKept();
    m_readOnlySideOf = m_store.replacements();
}

QString winMainRun::keepLibraryAside(QString* error)
{
    // A side file written in this run that holds the library as it is now holds all there is to
    // keep: it is named, not written twice.
    if (const QString held = m_store.sideFileHoldingTheLibrary(); !held.isEmpty())
        return held;
    return writeLibraryAside(error);
}

QString winMainRun::writeLibraryAside(QString* error)
{
    QString why;
    const QByteArray bytes = m_store.currentLibraryBytes(&why);
    // The side file written while the library was read-only is the one written again.
    const QString side = bytes.isEmpty() ? QString() : UnsavedChangesKeeper::keepAgainIn(readOnlySideFile(), bytes, &why);
    if (side.isEmpty() && error)
        *error = why;
    return side;
}

UnsavedChangesKeeper::SideFile winMainRun::readOnlySideFile() const
{
    // Only for the library it was written for: another one put in memory since gets its own.
    return m_readOnlySideOf == m_store.replacements() ? m_readOnlySide : UnsavedChangesKeeper::SideFile();
}

bool winMainRun::autosaveMayRun() const
{
    if (!KeyboardActivity::keysStillComing())
        return true;
    // Held back for a whole autosave period already (or a period since the last save made while
    // the user typed on): at the next break between words, so that what a crash can take stays
    // about one period however long the typing goes on.
    const qint64 period = m_window.tmrWrite() ? m_window.tmrWrite()->period() : 0;
    return m_autosaveHeldSinceMs >= 0 && KeyboardActivity::nowMs() - m_autosaveHeldSinceMs >= period &&
           KeyboardActivity::betweenWords();
}

void winMainRun::stopHoldingAutosave()
{
    m_autosaveAtPause->stop();
    m_autosaveHeldSinceMs = -1;
}

bool winMainRun::saveLibraryNow(QString* error)
{
    return m_store.writePrefs(error);
}

void winMainRun::libraryFailureOver()
{
    if (std::exchange(m_lastReportedForLibrary, false))
        m_lastReportedSaveError.clear();
    UserMessages::takeBack(std::exchange(m_saveFailedNotice, 0));
}

void winMainRun::reportSaveFailure(const QString& error, bool always, bool windowFileOnly)
{
    if (!always && error == m_lastReportedSaveError)
        return;
    // A save that came on its own, refused over the file the read asked about and keeps the
    // library read-only over: the read's question says so already.
    if (!always && !windowFileOnly && m_store.keptReadOnly() && error == m_store.fileState().refusal())
        return;
    m_lastReportedSaveError = error;
    m_lastReportedForLibrary = !windowFileOnly;
    if (windowFileOnly) {
        UserMessages::show(&m_window,
                           CloseRequest::windowFileFailedTitle(),
                           error + QStringLiteral("\n\n")
                               + CloseRequest::windowFileFailedExplanation(onlyCopyHere(), libraryUnsaved(),
                                                                           holdsUsersLibrary()),
                           UserMessages::Kind::Error);
        return;
    }
    // The newest failure is the one told: an earlier notice of the library's failed save goes.
    UserMessages::takeBack(std::exchange(
        m_saveFailedNotice, UserMessages::show(&m_window, CloseRequest::saveFailedTitle(), error, UserMessages::Kind::Error)));
}

void winMainRun::watch(LibraryWatcher* watcher)
{
    if (!watcher || m_watcher == watcher)
        return;
    if (m_watcher)
        m_watcher->disconnect(this);
    m_watcher = watcher;
    connect(watcher, &LibraryWatcher::libraryChangedOnDisk, this, &winMainRun::watcherFoundChange);
    connect(watcher, &LibraryWatcher::knownLibraryBack, this, &winMainRun::knownLibraryBack);
}

bool winMainRun::userIsTyping() const
{
    return m_window.hasOpenEdit() || KeyboardActivity::keysStillComing();
}

void winMainRun::watcherFoundChange()
{
    // An end reads nothing and asks nothing (its questions answer the user's quit, and would take
    // this read's notices for boxes of their own): the file is looked at again after it, if the
    // run goes on.
    if (userIsTyping() || m_closing || m_endingSession) {
        if (m_watcher)
            m_watcher->reportAgain();
        return;
    }
    libraryChangedOnDisk();
}

void winMainRun::libraryChangedOnDisk()
{
    (void)readChangedFile(nullptr);
}

bool winMainRun::readKeepingChanges(const UnsavedChangesKeeper::Wording& wording,
                                    const UnsavedChangesKeeper::Wording& overTheOnlyCopy,
                                    QString* notKeptError)
{
    // The notice about kept changes is part of this read: no other starts while it is open.
    const WatcherHold hold(m_watcher);
    // The re-read replaces the rows: a name still being typed goes into its record first, and so
    // with the other changes not saved here into the side file.
    m_window.endOpenEdits(true);
    // The list selects this domain again once the re-read has refilled it.
    m_window.domainList()->selectAgainAfterRefill();
    // A library that no file holds is the only copy, changed here or not. The file there now is the
    // one the read takes: no copy of the library open here.
    const bool onlyCopy = m_store.onlyCopy(LibraryStore::NewerFile::AsTheOneItReplaced) != OnlyCopy::No;
    // A file that holds just what is open here (this computer's own, back after it could not be
    // read) is read in without a side file or a word about another computer.
    const bool unsaved = (m_window.library().changed || onlyCopy) && !m_store.fileHoldsTheLibraryOpenHere();
    auto currentLibrary = [this] { return m_store.currentLibraryBytes(); };
    auto reread = [this](const QString& sideFile) {
        // A new library started in the place of a file found unreadable before this returns (its
        // question answered at once, in a box that answers the user's save) says where this went.
        m_keptBeforeRead = sideFile;
        m_readingChangedFile = true;
        m_window.readPrefs();
        m_readingChangedFile = false;
        const bool told = !sideFile.isEmpty() && m_keptBeforeRead.isEmpty();
        m_keptBeforeRead.clear();
        using Reread = UnsavedChangesKeeper::Reread;
        return told ? Reread::Told : m_lastLoad.status != LoadStatus::Unreadable ? Reread::Read : Reread::NotRead;
    };
    // A side file an end or a save request wrote a moment ago may hold the library just as it is:
    // that one is named, and no second copy written.
    const QString keptAlready = unsaved ? m_store.sideFileHoldingTheLibrary() : QString();
    const bool kept = UnsavedChangesKeeper().reloadKeepingChanges(unsaved,
                                                                  currentLibrary,
                                                                  reread,
                                                                  &m_window,
                                                                  onlyCopy ? overTheOnlyCopy : wording,
                                                                  notKeptError,
                                                                  keptAlready);
    // The user may have selected another domain while the read asked, and a later refill of theirs
    // must not go back to the one selected as the read began.
    m_window.domainList()->dropSelectAgain();
    return kept;
}

bool winMainRun::readLibraryLeftHere(QString* error, bool* replaced)
{
    *replaced = false;
    QString why;
    if (!readKeepingChanges(DropboxLink::localLibraryOpened(), DropboxLink::localLibraryOpened(), &why)) {
        if (error)
            *error = QStringLiteral("What you changed since the start could not be kept aside, so the library on "
                                    "this computer was not read: %1")
                         .arg(why);
        return false;
    }
    *replaced = m_lastLoad.status != LoadStatus::Unreadable;
    return true;
}

void winMainRun::readMovedLibrary()
{
    // Not kept, nothing is read: the save that comes next reads the file there first, as it reads
    // another computer's save, and writes nothing over it before that.
    (void)readKeepingChanges(DropboxLink::libraryReadFromItsNewPlace(), DropboxLink::libraryReadFromItsNewPlace());
}

bool winMainRun::readChangedLibrary(QString* error)
{
    const auto refuse = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QString file = QDir::toNativeSeparators(Paths::libraryFile());
    if (m_endingSession || m_closing) {
        // An end reads nothing and asks nothing: the file there stays as it is, and what no file
        // holds is kept beside it (keepUnsaved), on the end's own look at it. The log says why the
        // save was not made.
        return refuse(LibraryStore::notSaved(
            QStringLiteral("the file “%1” was changed since it was last read or saved here.").arg(file)));
    }
    if (m_watcher && m_watcher->isHeld()) {
        // Held by a read still reading.
        return refuse(LibraryStore::notSaved(QStringLiteral("the file “%1” was changed on another computer, and that "
                                                            "change is still being read. Save again in a moment.")
                                                 .arg(file)));
    }
    // The autosave, and the session manager's save request, leave the read for when the user is
    // not typing: the read would end the edit as the watcher's would. Saves the user asks for end
    // the edits themselves and read now.
    if ((m_autosaving || m_savingForSession) && userIsTyping())
        return refuse(LibraryStore::notSaved(
            QStringLiteral("the file “%1” was changed on another computer, and it is read once you stop typing.")
                .arg(file)));
    // Read here and now, even a file the watcher announced before: the save looks at it again
    // afterwards, and goes on only once the file is the one read last. What the autosave finds is
    // told in the notices; a save the user asked for tells it in its own message.
    QString notKept;
    if (readChangedFile(m_autosaving ? nullptr : &notKept))
        return true;
    return refuse(LibraryStore::notSaved(
        QStringLiteral("the file “%1” was changed on another computer, and what is open here could not be kept "
                       "aside, so that file was not read, and nothing is saved over it. %2")
            .arg(file, notKept)));
}

void winMainRun::startUpdateCheck()
{
    if (!StartupUpdateCheck::wanted(QGuiApplication::queryKeyboardModifiers()))
        return;
    // Test programs reach no outside server: only one they name themselves.
    if (UserMessages::testMode() && !makerServer)
        return;
    if (m_update && m_update->isRunning())
        return;
    delete m_update;
    m_update = new StartupUpdateCheck(makerServer ? makerServer() : AppConfig::makerServer(), this);
    m_update->setTimeout(updateTimeout);
    m_update->setReleaseNotesHook([this] {
        if (showReleaseNotes) {
            showReleaseNotes();
            return;
        }
        winNotes::instance()->showUnasked(&m_window);
    });
    m_update->start();
}

bool winMainRun::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window && event->type() == QEvent::Show && lockWhenShown) {
        lockWhenShown = false;
        QPointer<winMain> window(&m_window);
        QTimer::singleShot(0, &m_window, [window] {
            if (window && !winLogin::current())
                window->lockWindow(false);
        });
    }
    return QObject::eventFilter(watched, event);
}
