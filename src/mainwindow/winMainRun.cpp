#include "mainwindow/winMainRun.h"

#include "mainwindow/DomainListController.h"
#include "mainwindow/GroupsSidebarController.h"
#include "mainwindow/LockCovers.h"
#include "mainwindow/winMain.h"
#include "platform/AppConfig.h"
#include "platform/ApplicationQuit.h"
#include "platform/ClipboardGuard.h"
#include "platform/Clock.h"
#include "platform/FileStamp.h"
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
#include "store/Globals.h"
#include "store/IdleTimer.h"
#include "store/LegacyConverter.h"
#include "store/LibraryDifferences.h"
#include "store/LibraryWatcher.h"
#include "store/UnsavedChangesKeeper.h"
#include "store/WindowFile.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QScopeGuard>
#include <QGuiApplication>
#include <QTimer>

#include <optional>
#include <utility>

#include <cerrno>
#include <sys/stat.h>

namespace {

const QString UnreadableTitle = QStringLiteral("The Domain Library Could Not Be Read");
const QString PartlyReadTitle = QStringLiteral("Part of the Domain Library Could Not Be Read");
const QString KeepReadOnlyCaption = QStringLiteral("Keep Working Read-Only");
const QString StartNewCaption = QStringLiteral("Start a New Library…");
const QString ConfirmNewCaption = QStringLiteral("Start New Library");
const QString CancelCaption = QStringLiteral("Cancel");
const QString ConfirmNewTitle = QStringLiteral("Start a new, empty library?");
const QString ConfirmFromOlderDataTitle = QStringLiteral("Start a new library from your older data?");
// A library file another program writes in place reads short until it is whole: looked at this
// many times, this far apart, before it counts as unreadable.
constexpr int LooksAtAChangedFile = 5;
constexpr int PauseBetweenLooksMs = 400;
// How often an autosave held back by typing looks whether the user has paused.
constexpr int LookForAPauseMs = 100;

// Waits without taking the user's input; timers and repaints go on. A key typed meanwhile waits
// for the read to end as one typed during the read itself does: a look that reads the file whole
// replaces the rows, which would take with it what was typed into them in between. Taken in after
// the read, it goes where it was typed; a question the read asks then waits in the notices.
void pauseBriefly(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Keeps the library watcher waiting for as long as it lives: while the library is read, and while
// the reader waits on a question or the login window, a newer file is left for the first tick after.
class WatcherHold
{
public:
    explicit WatcherHold(LibraryWatcher* watcher)
        : m_watcher(watcher)
    {
        if (m_watcher)
            m_watcher->hold();
    }
    ~WatcherHold()
    {
        if (m_watcher)
            m_watcher->release();
    }
    Q_DISABLE_COPY_MOVE(WatcherHold)

private:
    QPointer<LibraryWatcher> m_watcher;
};

// What is in the library's place when the user starts a new library over an unreadable one, and
// what is set aside for it: a regular file (through a link: the file it points to, in its own
// folder), or anything else there (the entry itself, in the library's folder).
struct InThePlace
{
    QString path;      // the library file's path
    QString setAside;  // what is renamed; empty when nothing is there
    QString asidePath; // its new name
    QString notAFile;  // what is there when it is no regular file ("a named pipe"), else empty
    QString linkedTo;  // where the link in the library's place points, when it does

    bool present() const { return !setAside.isEmpty(); }
    QString folder() const { return QDir::toNativeSeparators(QFileInfo(asidePath).absolutePath()); }
    QString asideName() const { return QFileInfo(asidePath).fileName(); }
    QString name() const { return QFileInfo(path).fileName(); }
    // The confirmation's sentence: what will be renamed, and to what.
    QString renamed() const
    {
        if (notAFile.isEmpty())
            return QStringLiteral("The unreadable file is renamed, not deleted: it is kept as “%1” in “%2”.")
                .arg(asideName(), folder());
        if (linkedTo.isEmpty())
            return QStringLiteral("“%1” is %2, not a library file. It is renamed, not opened or deleted: it is kept "
                                  "as “%3” in “%4”.")
                .arg(name(), notAFile, asideName(), folder());
        return QStringLiteral("“%1” is a link to “%2”, which is %3, not a library file. The link is renamed, not "
                              "followed or deleted: it is kept as “%4” in “%5”, and “%2” stays as it is.")
            .arg(name(), linkedTo, notAFile, asideName(), folder());
    }
    // What was done, once done.
    QString kept() const
    {
        if (notAFile.isEmpty())
            return QStringLiteral("The unreadable library file is kept as “%1” in “%2”.").arg(asideName(), folder());
        if (linkedTo.isEmpty())
            return QStringLiteral("“%1”, which is %2, is kept as it was under the name “%3” in “%4”.")
                .arg(name(), notAFile, asideName(), folder());
        return QStringLiteral("The link “%1” to “%2”, which is %3, is kept under the name “%4” in “%5”; “%2” is as it "
                              "was.")
            .arg(name(), linkedTo, notAFile, asideName(), folder());
    }
};

// What a file system entry is, in words: "a named pipe", "a device", "a folder".
QString kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

InThePlace inThePlace(const QString& path)
{
    InThePlace place;
    place.path = path;
    const QByteArray name = QFile::encodeName(path);
    struct stat entry{};
    if (::lstat(name.constData(), &entry) != 0)
        return place; // nothing there
    struct stat target{};
    const bool reached = ::stat(name.constData(), &target) == 0;
    if (!reached && errno == ENOENT)
        return place; // a link whose file is gone: the new library is written through it
    if (reached && S_ISREG(target.st_mode)) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        place.setAside = canonical.isEmpty() ? path : canonical;
    } else {
        place.setAside = path;
        place.notAFile = reached ? kindOf(target.st_mode) : QStringLiteral("a link that leads nowhere");
        if (S_ISLNK(entry.st_mode) && reached)
            place.linkedTo = QDir::toNativeSeparators(QFileInfo(path).symLinkTarget());
    }
    place.asidePath = LibraryStore::unreadableAsideName(place.setAside, Clock::instance().now());
    return place;
}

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

winMainRun::~winMainRun() = default;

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
    h.askDeleteOldData = [this] {
        // Asked in the middle of a read, it holds nothing: what the user changes while it is up is
        // in the library that the read replaces with the converted one next, and goes into a side
        // file first, as with the read's own questions.
        const LibraryData beforeAsking = LibraryData::fromCurrent(m_window.library());
        const auto keep = qScopeGuard([this, beforeAsking] {
            const QString when = QStringLiteral("while “%1” was asked").arg(LegacyConverter::QuestionMessage);
            QString error;
            if (!keepChangesMadeWhileAsking(beforeAsking, false, when, &m_keptWhileConverting, &error))
                m_keptWhileConverting =
                    QStringLiteral(" What you changed %1 could not be kept aside, and is not in the library read "
                                   "now: %2")
                        .arg(when, error);
        });
        UserMessages::beep();
        const LibraryStore::Asking asking(m_store, LegacyConverter::QuestionMessage);
        const QString answer = UserMessages::ask(&m_window,
                                                 LegacyConverter::QuestionMessage,
                                                 LegacyConverter::questionExplanation(),
                                                 {LegacyConverter::DeleteButton, LegacyConverter::KeepButton},
                                                 0,
                                                 1,
                                                 UserMessages::Kind::Information);
        return answer == LegacyConverter::DeleteButton;
    };
}

void winMainRun::readLibrary()
{
    const quint64 thisRead = ++m_readsBegun;
    const WatcherHold hold(m_watcher);
    // Until its questions are answered the read goes on: a signal or a session end meanwhile
    // ends the program without saving the library half read over the file.
    std::optional<LibraryStore::ReadHold> reading(std::in_place, m_store);
    m_lastLoad = m_store.readPrefs();
    for (int look = 1; m_readingChangedFile && look < LooksAtAChangedFile && m_lastLoad.status == LoadStatus::Unreadable
                       && QFileInfo::exists(m_lastLoad.path);
         ++look) {
        pauseBriefly(PauseBetweenLooksMs);
        m_lastLoad = m_store.readPrefs();
    }
    preferencesFollowRead();
    if (const QString kept = keptWhileConverting(); !kept.isEmpty())
        UserMessages::show(
            &m_window, LegacyConverter::QuestionMessage, kept.trimmed(), UserMessages::Kind::Information);
    if (!m_lastLoad.warning.isEmpty())
        UserMessages::show(&m_window, PartlyReadTitle, m_lastLoad.warning, UserMessages::Kind::Warning);
    if (m_lastLoad.status != LoadStatus::Unreadable)
        return;
    // A first read that failed filled nothing: the empty library kept read-only shows its
    // sidebar with the "Domain Library" row, as a new library does. A re-read that failed
    // keeps the library in memory as it is.
    if (m_window.boxGroups()->ListCount() == 0 && m_store.hooks.fillSidebar) {
        m_window.showGroupSidebar = true;
        m_store.hooks.fillSidebar(0);
    }
    if (!QFileInfo::exists(m_lastLoad.path)) {
        // Older data that could not be converted: it stays where it is, nothing to set aside.
        UserMessages::show(&m_window, UnreadableTitle, m_lastLoad.error, UserMessages::Kind::Error);
        return;
    }
    // The questions hold nothing: the user goes on working in the window while they are up. What
    // they change meanwhile is no part of what was kept aside before the read, and goes into a side
    // file of its own before another library takes this one's place.
    const LibraryData beforeAsking = LibraryData::fromCurrent(m_window.library());
    // A library of the user's in memory that the file no longer holds (another computer's save
    // found unreadable) is the only copy: it is kept whole before a new library takes its place.
    const bool onlyCopy = m_store.onlyCopy(LibraryStore::NewerFile::AsTheOneItReplaced) != OnlyCopy::No;
    std::optional<LibraryStore::Asking> asking(std::in_place, m_store, UnreadableTitle);
    const QString answer = UserMessages::ask(
        &m_window,
        UnreadableTitle,
        m_lastLoad.error +
            (LegacyConverter::hasLegacyData()
                 ? QStringLiteral("\n\nYou can keep working read-only (nothing is saved until you quit), or start a "
                                  "new library from your data of an older version; the unreadable file is then kept "
                                  "beside it under a new name.")
                 : QStringLiteral("\n\nYou can keep working read-only (nothing is saved until you quit), or start a "
                                  "new, empty library; the unreadable file is then kept beside it under a new name.")),
        {KeepReadOnlyCaption, StartNewCaption},
        0,
        0,
        UserMessages::Kind::Error);
    asking.reset();
    // The user may have read the library another way while the question was up (Preferences'
    // unlink from Dropbox reads the library on this computer): that read found what it found and
    // asked its own questions, and what this one asked about may be no longer in the window.
    const auto readAgainMeanwhile = [this, thisRead] {
        if (m_readsBegun == thisRead)
            return false;
        UserMessages::show(&m_window, UnreadableTitle,
                           QStringLiteral("The library was read again while you were deciding, so nothing was set "
                                          "aside and no new library was started."),
                           UserMessages::Kind::Information);
        return true;
    };
    if (answer != StartNewCaption || readAgainMeanwhile())
        return;
    // A library file that is a link stays one: the file it points to is set aside in its own
    // folder, and the new library is then written through the link. Anything else in the
    // library's place (a named pipe, a device, a folder, or a link to one) is no file to write
    // through: the entry itself is renamed in the library's folder, never opened, and what a link
    // points to stays as it is.
    const InThePlace before = inThePlace(m_lastLoad.path);
    const QString confirm = [&] {
        // The answer to the user's click or key on the question above, asked at once: it has
        // the keyboard as it shows, as any box that answers the user.
        const KeyboardActivity::UserRequest answering;
        const LibraryStore::Asking confirming(m_store, ConfirmNewTitle);
        // With no library file the reader converts older data where there is any, as at a first start.
        const bool olderData = LegacyConverter::hasLegacyData();
        QString text = before.renamed();
        if (onlyCopy)
            text += QStringLiteral(" The library open here, which no file that can be read holds, is first kept in a "
                                   "side file in “%1”.")
                        .arg(QDir::toNativeSeparators(Paths::prefsDir()));
        text += olderData ? QStringLiteral(" Quillory then makes the new library from your data of an older version "
                                           "in “%1”, as at a first start, and asks whether to delete that older data.")
                                .arg(QDir::toNativeSeparators(Paths::legacyDataDir()))
                          : QStringLiteral(" Quillory then starts with an empty library.");
        return UserMessages::ask(&m_window,
                                 olderData ? ConfirmFromOlderDataTitle : ConfirmNewTitle,
                                 text,
                                 {ConfirmNewCaption, CancelCaption},
                                 1,
                                 1,
                                 UserMessages::Kind::Warning);
    }();
    if (confirm != ConfirmNewCaption || readAgainMeanwhile())
        return;
    QString keptMeanwhile;
    QString error;
    if (!keepChangesMadeWhileAsking(beforeAsking, onlyCopy, QStringLiteral("while deciding"), &keptMeanwhile, &error)) {
        UserMessages::show(&m_window,
                           UnreadableTitle,
                           (onlyCopy ? QStringLiteral("The library open here, which no file that can be read holds, "
                                                      "could not be kept aside, so nothing was changed: %1")
                                     : QStringLiteral("What you changed while deciding could not be kept aside, so "
                                                      "nothing was changed: %1"))
                               .arg(error),
                           UserMessages::Kind::Error);
        return;
    }
    const FileStamp now = FileStamp::of(m_lastLoad.path);
    if (now.exists() && now != m_lastLoad.stamp) {
        // Replaced while the questions were open (another computer's save, brought by a synced
        // folder): that file was never seen, so it is read rather than set aside.
        UserMessages::show(&m_window,
                           UnsavedChangesKeeper::noticeTitle(),
                           QStringLiteral("The library file “%1” was replaced while you were deciding, so it was not "
                                          "set aside. It is read again now.")
                                   .arg(QDir::toNativeSeparators(m_lastLoad.path))
                               + keptMeanwhile,
                           UserMessages::Kind::Information);
        // The read that starts over holds the store itself; this one is over, so that a new
        // library the user chose there is saved. It selects again the domain the user has
        // selected now, which may be another than the one at the read's start.
        reading.reset();
        m_window.domainList()->selectAgainAfterRefill();
        readLibrary();
        return;
    }
    // Removed while the questions were open: there is nothing to set aside, and the new library
    // the user chose simply starts. What is set aside is what is there now.
    InThePlace there = inThePlace(m_lastLoad.path);
    if (there.setAside == before.setAside)
        there.asidePath = before.asidePath; // the name the question gave
    if (there.present() && !LibraryStore::setAside(there.setAside, there.asidePath, &error)) {
        UserMessages::show(&m_window, UnreadableTitle, error + QStringLiteral(" Nothing was changed."),
                           UserMessages::Kind::Error);
        return;
    }
    m_lastLoad = m_store.readPrefs(); // no library file now: a new one, or older data converted
    preferencesFollowRead();
    reading.reset(); // started afresh by the user's choice: this library is the one to save
    const bool saved = saveLibraryNow(&error);
    const QString kept =
        there.present() ? there.kept()
                        : QStringLiteral("The unreadable library file was removed while you were deciding, so there "
                                         "was nothing to set aside.");
    const QString converted =
        m_lastLoad.converted ? QStringLiteral(" The new library was made from your data of an older version in “%1”.")
                                   .arg(QDir::toNativeSeparators(Paths::legacyDataDir()))
                             : QString();
    // What was not saved here when the file was found changed was kept before it was read: said
    // here, where nothing of another computer's was read.
    const QString keptBefore = m_keptBeforeRead.isEmpty()
                                   ? QString()
                                   : QStringLiteral(" The library as it was open here before, with the changes you had "
                                                    "not saved, was kept in the file “%1”.")
                                         .arg(QDir::toNativeSeparators(std::exchange(m_keptBeforeRead, QString())));
    UserMessages::show(&m_window,
                       QStringLiteral("A New Library Was Started"),
                       kept + keptBefore + keptMeanwhile + converted + keptWhileConverting() +
                           (saved ? QString() : QStringLiteral("\n\n") + error),
                       UserMessages::Kind::Information);
}

bool winMainRun::keepChangesMadeWhileAsking(
    const LibraryData& beforeAsking, bool wholeLibrary, const QString& when, QString* kept, QString* error)
{
    // What is kept is what the side file holds: the names still being typed in their editors go
    // into it, as the library that takes this one's place closes those editors.
    bool changedMeanwhile = false;
    if (m_window.library().changed || m_window.hasOpenEdit()) {
        const LibraryData now = m_store.libraryToKeep();
        changedMeanwhile =
            LibraryDifferences::of(now, beforeAsking).any() || LibraryDifferences::of(beforeAsking, now).any();
    }
    if (!changedMeanwhile && !wholeLibrary)
        return true;
    const QString sideFile = UnsavedChangesKeeper().keep(m_store.currentLibraryBytes(error), error);
    if (sideFile.isEmpty())
        return false;
    const QString shown = QDir::toNativeSeparators(sideFile);
    if (!wholeLibrary)
        *kept = QStringLiteral(" What you changed %1 was kept in the file “%2”.").arg(when, shown);
    else if (changedMeanwhile)
        *kept = QStringLiteral(" The library that was open here, which no file that can be read held, was kept in the "
                               "file “%1”, with what you changed %2.")
                    .arg(shown, when);
    else
        *kept = QStringLiteral(" The library that was open here, which no file that can be read held, was kept in the "
                               "file “%1”.")
                    .arg(shown);
    return true;
}

QString winMainRun::keptWhileConverting()
{
    return std::exchange(m_keptWhileConverting, QString());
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
    m_autosaving = true;
    const auto done = qScopeGuard([this] { m_autosaving = false; });
    return m_store.autosaveTick(error, windowFileOnly);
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
    const bool ok = m_store.writePrefs(error);
    if (ok)
        m_lastReportedSaveError.clear();
    return ok;
}

void winMainRun::reportSaveFailure(const QString& error, bool always, bool windowFileOnly)
{
    if (!always && error == m_lastReportedSaveError)
        return;
    m_lastReportedSaveError = error;
    if (windowFileOnly)
        UserMessages::show(&m_window,
                           CloseRequest::windowFileFailedTitle(),
                           error + QStringLiteral("\n\n") + CloseRequest::windowFileFailedExplanation(onlyCopyHere()),
                           UserMessages::Kind::Error);
    else
        UserMessages::show(&m_window, CloseRequest::saveFailedTitle(), error, UserMessages::Kind::Error);
}

void winMainRun::watch(LibraryWatcher* watcher)
{
    if (!watcher || m_watcher == watcher)
        return;
    if (m_watcher)
        m_watcher->disconnect(this);
    m_watcher = watcher;
    connect(watcher, &LibraryWatcher::libraryChangedOnDisk, this, &winMainRun::watcherFoundChange);
}

bool winMainRun::userIsTyping() const
{
    return m_window.hasOpenEdit() || KeyboardActivity::keysStillComing();
}

void winMainRun::watcherFoundChange()
{
    if (userIsTyping()) {
        if (m_watcher)
            m_watcher->reportAgain();
        return;
    }
    libraryChangedOnDisk();
}

void winMainRun::libraryChangedOnDisk()
{
    if (!readKeepingChanges(UnsavedChangesKeeper::anotherComputersSave(),
                            UnsavedChangesKeeper::anotherComputersSaveOverTheOnlyCopy())) {
        // The changes here could not be kept aside, so the file was not read: as the user was told,
        // the next save writes them over the file there now.
        LibraryWatcher::knowFileAt(Paths::libraryFile());
    }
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
    const bool unsaved = m_window.library().changed || onlyCopy;
    auto currentLibrary = [this] { return m_store.currentLibraryBytes(); };
    auto reread = [this](const QString& sideFile) {
        // A new library started in the place of a file found unreadable says where this went.
        m_keptBeforeRead = sideFile;
        m_readingChangedFile = true;
        m_window.readPrefs();
        m_readingChangedFile = false;
        const bool told = !sideFile.isEmpty() && m_keptBeforeRead.isEmpty();
        m_keptBeforeRead.clear();
        using Reread = UnsavedChangesKeeper::Reread;
        return told ? Reread::Told : m_lastLoad.status != LoadStatus::Unreadable ? Reread::Read : Reread::NotRead;
    };
    const bool kept = UnsavedChangesKeeper().reloadKeepingChanges(
        unsaved, currentLibrary, reread, &m_window, onlyCopy ? overTheOnlyCopy : wording, notKeptError);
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
    if (m_endingSession) {
        // Nobody may be asked now: the other computer's file stays as it is, and what was not
        // saved here is kept beside it (keepUnsaved).
        return refuse(LibraryStore::notSaved(
            QStringLiteral("the file “%1” was changed on another computer since it was last read here.").arg(file)));
    }
    if (m_watcher && m_watcher->isHeld()) {
        // Held by a read whose question waits for an answer, or by one still reading.
        if (m_store.readAsks())
            return refuse(LibraryStore::notSaved(m_store.readStillRunning()));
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
    // afterwards, and goes on only once the file is the one read last.
    libraryChangedOnDisk();
    return true;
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

bool winMainRun::closeRequest(bool quitting)
{
    // The user's close or quit: what it has to say (a save that failed, a calendar file it could
    // not sync) is read before the program ends.
    const KeyboardActivity::UserRequest request;
    // What is still being typed in belongs to the library that the close saves.
    m_window.endOpenEdits(true);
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

QString winMainRun::sideFileHoldingTheLibrary() const
{
    if (openPending || m_store.readReplacesLibrary())
        return QString();
    return m_store.sideFileHoldingTheLibrary();
}

QString winMainRun::keepUnsaved(bool wholeLibrary, bool orAtHome, QString* error)
{
    // What could not be saved (another computer's change not read, the library read-only, its
    // folder away, a read under way) is kept beside the library, as a re-read keeps it; so is the
    // whole library, changed or not, when no file on disk can be read. A library a read put in
    // memory, or replaced since, holds nothing of the user's.
    if (openPending || m_store.readReplacesLibrary())
        return QString();
    if (!wholeLibrary && !(m_changedBeforeSave && m_window.changed))
        return QString();
    QString why;
    const QByteArray bytes = m_store.currentLibraryBytes(&why);
    const QString side = bytes.isEmpty() ? QString()
                         : orAtHome      ? UnsavedChangesKeeper::keepInPrefsOrHome(bytes, &why)
                                         : UnsavedChangesKeeper().keep(bytes, &why);
    if (side.isEmpty() && error)
        *error = why;
    return side;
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

bool winMainRun::requestQuit()
{
    if (quitApplication) {
        quitApplication();
        return true;
    }
    // The preferences decide before this window closes: a quit they refuse leaves it open.
    if (ApplicationQuit* application = ApplicationQuit::instance(); application && !application->closeOtherWindows())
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
