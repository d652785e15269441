#pragma once

#include "store/CloseRequest.h"
#include "store/LibraryStore.h"
#include "platform/UserMessages.h"
#include "store/UnsavedChangesKeeper.h"

#include <QObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class QTimer;
class QWidget;

class IdleTimer;
class LibraryWatcher;
class LockCovers;
struct LibraryLook;
class StartupUpdateCheck;
class winMain;

// Binds the window's menu handlers again so that, while the window is locked, none of them
// does anything.
void guardMenuHandlersWhileLocked(winMain& window);

// What the main window keeps for a whole run: the library store with its "do not save over an
// unreadable library" state, the idle clock of the access lock, the locked state, the link to the
// library watcher, the start-up update check and the close request. One per window, its child.
class winMainRun : public QObject, public CloseRequest::Host
{
    Q_OBJECT

public:
    explicit winMainRun(winMain& window);
    ~winMainRun() override;

    LibraryStore& store() { return m_store; }
    IdleTimer* idleTimer() const { return m_idle; }
    StartupUpdateCheck* updateCheck() const { return m_update; }
    LoadResult lastLoad() const { return m_lastLoad; }

    // The window is locked: list hidden behind the padlock until the password is given.
    bool locked = false;
    // How long a read waits between its looks at a library file that reads short (another program
    // may still be writing it in place) before it counts as one that cannot be read.
    static inline int pauseBetweenLooksMs = 400;
    // The blank covers over the program's other windows while the window is locked.
    LockCovers* lockCovers() const { return m_lockCovers; }

    // Hooks for parts of the program that are not in the window; each may be replaced.
    // Quits the application (queued); the default asks the App, or the core application.
    std::function<void()> quitApplication;
    // The release-notes window, shown when the maker's server names a newer version.
    std::function<void()> showReleaseNotes;
    // The calendar sync at quit; returns when it has finished.
    std::function<void()> calendarSync;
    // The base URL of the maker's server for the start-up check (default: quillory.conf; a
    // program in test mode checks only against a server named here).
    std::function<QUrl()> makerServer;
    std::chrono::milliseconds updateTimeout{4000};

    // Runs the library reader with the window's hooks. A file it could not read is left as it is
    // and the library kept read-only: the read says so in the notices, with the choice of a new
    // library in its place (nobody waits for the answer).
    void readLibrary();
    // The one save path of the window: false (error filled) when nothing was written.
    bool saveLibraryNow(QString* error);
    // The autosave tick (LibraryStore::autosaveTick), the one way every save that runs on its own
    // goes. While keys or clicks are still coming it waits, and runs as soon as the user pauses
    // (true meanwhile): a field or grid cell stores its text as it is typed, and a save then would
    // write the word half typed. Held back for a whole period, it runs at the next break between
    // words instead, and then again a period later while the typing goes on. Another computer's save that it would have to read first waits
    // while the user is typing, as the watcher's read does.
    [[nodiscard]] bool autosave(QString* error, bool* windowFileOnly);
    // The Save command: the library and the window file are saved now; where no file that can be
    // read holds the library afterwards, it is kept in the one side file, as at the autosave.
    [[nodiscard]] bool saveCommand(QString* error, bool* windowFileOnly);
    // Tells the user about a failed save once per distinct reason (the autosave retries every
    // 25 seconds and must not stack messages). windowFileOnly: the library needed no save or was
    // saved, only the window file was not written; the message says that only the window's place
    // is lost, or, where no library file that can be read holds the library, says so.
    void reportSaveFailure(const QString& error, bool always, bool windowFileOnly = false);

    // The watcher announced a newer library file: keep unsaved local changes in a side file, then
    // read it again (readChangedFile).
    void libraryChangedOnDisk();
    // The user is typing: a name or a grid cell is open in place, or keys are still coming. A read
    // that nobody asked for would end the edit and take the keys that follow, so it waits.
    bool userIsTyping() const;
    // A save found the library file newer than this program's last read or write: it is read
    // first, as the watcher reads it. False (error filled) when it cannot be read now: while an
    // earlier read runs, while the user types (for a save that comes on its own), when what is open
    // here could not be kept aside first, or at an end, which reads and asks nothing (what no file
    // holds is then kept in a side file).
    bool readChangedLibrary(QString* error);
    // The unlink from Dropbox after a run that read no library there: the library on this
    // computer (or its older data, converted there now) is read in place of the one in memory,
    // what was changed here since the start kept in a side file first, and the user told so.
    // False (error filled) when that side file could not be written: nothing is read then.
    // *replaced tells whether the library in memory is the one read now.
    bool readLibraryLeftHere(QString* error, bool* replaced);
    // The library read from the place the Dropbox link or unlink named, in place of the one in
    // memory, once what is being typed in place and what was not saved are kept in a side file, as
    // at every re-read. When they cannot be kept nothing is read: the next save reads that file first.
    void readMovedLibrary();
    void watch(LibraryWatcher* watcher);

    // The start-up update check, asynchronous; returns at once.
    void startUpdateCheck();

    // The close request of the window.
    bool closeRequest(bool quitting);
    // The desktop session ends or a signal asks the program to stop: save and restore the
    // clipboard as a quit does, without asking anything. False while a quit is in its calendar
    // sync already (it ends the program itself).
    bool endSession();
    // The session manager's save request: the saves alone, leaving what is being typed open, and
    // answered without waiting for anyone (a message of the save shows once it is answered).
    // False when a file could not be written.
    bool saveForSession();
    // The login window's Quit, and a quit of the application's called off (CloseRequest).
    void quitFromTheLogin() { m_close.quitFromTheLogin(); }
    void quitCalledOff() { m_close.quitCalledOff(); }

    // CloseRequest::Host
    void stopIdleTimer() override;
    bool dontSaveData() const override;
    void setDontSaveData(bool on) override;
    bool loginAsking() const override;
    bool libraryUnsaved() const override;
    bool changedLocal() const override;
    bool saveLibrary(QString* error) override;
    bool saveWindowFile(QString* error) override;
    OnlyCopy onlyCopyHere() const override;
    bool holdsUsersLibrary() const override;
    QString sideFileHoldingTheLibrary() const override;
    QString keepUnsaved(bool wholeLibrary, QString* error) override;
    bool clipboardRestorePending() const override;
    void restoreClipboard() override;
    void hideWindow() override;
    bool closeOtherWindows() override;
    bool requestQuit() override;
    void runCalendarSync() override;
    void closeCancelled(bool windowHidden) override;
    QWidget* dialogParent() const override;

    // Set while the window is locked but hidden: the login window follows when it is shown.
    bool lockWhenShown = false;
    // The open stopped at the start-up login's Quit: the next unlock finishes it.
    bool openPending = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The library was saved, or its file holds the library again: a failure of its save told
    // before is no longer so.
    void libraryFailureOver();
    // The file in the library's place is not the one last read or written here. Looked at once,
    // as it is now: the library as last read or saved here back in its place ends what was asked
    // about the file it replaced; a file that cannot be read is asked about, the library staying
    // read-only over it; another library is read in, what it would replace kept aside first. False
    // when that could not be kept, and nothing was read: notKept says why, or, when not given, the
    // notices say so (once for the same file).
    bool readChangedFile(QString* notKept);
    // The autosave while no file that can be read holds the library (what stands in its place
    // cannot be read, is gone, or is another library in the place of one that held none): what is
    // open here is kept in one side file, written again as it changes; the end writes that same
    // file. The log names it once.
    void keepWhileReadOnly(bool saveFailed = false);
    // Every keep of the library open here goes through this one keeper: the side file that holds
    // it as it is now, written in this run, else the read-only one written again, else a new one
    // (the preferences folder, else home). Its path; empty with *error filled.
    QString keepLibraryAside(QString* error);
    // Its writing, once no side file holds the library as it is.
    QString writeLibraryAside(QString* error);
    // After the autosave or the Save command (saved: its answer; onlyTheWindowFile: only the window
    // file was not written, passed on in windowFileOnly): keepWhileReadOnly, told whether the
    // library's save failed. Returns saved.
    bool keepingWhatNoFileHolds(bool saved, bool onlyTheWindowFile, bool* windowFileOnly);
    UnsavedChangesKeeper::SideFile readOnlySideFile() const;
    // The file in the library's place cannot be read (look): nothing of it is read, and the
    // library in memory stays as it is, read-only over that file, with the read's question.
    void keepReadOnlyOver(const LibraryLook& look);
    // The library as last read or saved here is back in place of the file that could not be read:
    // the read's question is taken back, and saving goes on into it.
    void knownLibraryBack(const QString& path);
    // The last read found the file at path unreadable and asked about it (m_lastLoad).
    bool readAskedAbout(const QString& path) const;
    // What the read asked is over: its question goes, and a click on it that comes later does nothing.
    void readQuestionOver();
    // Reads the library again (m_window.readPrefs), keeping what was not saved in a side file first
    // and telling the user in these words; false when the side file could not be written, and
    // nothing was read (notKeptError says why).
    // wording tells of a library some file held, overTheOnlyCopy of one no file held: decided on one
    // look at the library file once the edits are ended.
    bool readKeepingChanges(const UnsavedChangesKeeper::Wording& wording,
                            const UnsavedChangesKeeper::Wording& overTheOnlyCopy,
                            QString* notKeptError = nullptr);
    // Keeps the library watcher waiting for as long as it lives: while the library is read, a newer
    // file is left for the first tick after.
    class WatcherHold
    {
    public:
        explicit WatcherHold(LibraryWatcher* watcher);
        ~WatcherHold();
        Q_DISABLE_COPY_MOVE(WatcherHold)

    private:
        QPointer<LibraryWatcher> m_watcher;
    };

    // The file the read found cannot be read: the question in the notices, whether to keep
    // working read-only or start a new library in its place.
    void askAboutUnreadableFile();
    // The read's question, in words made from the folders as they are now: reworded where it
    // stands when they say otherwise than the question up (a folder that took nothing takes a
    // new library now, or the other way round).
    void readQuestionFollowsTheFolders();
    void putReadQuestion(const QString& explanation);
    QString readQuestionText() const;
    // The notice that another computer's save was not read goes: that file was read, or another
    // stands in its place, or none.
    void notReadOver();
    // Why no new library can take the unreadable file's place now (its folder cannot be written,
    // or the library open here could be kept nowhere first), from a capital; empty when one can.
    QString newLibraryCannotStart() const;
    // "Start a New Library…" was pressed on the question of the read this many reads ago: looks at
    // the file as it is now, confirms, sets the file aside and starts the new library.
    void startNewLibraryAsked(quint64 read);
    // Its steps. The library was read again since that question was asked (read: the reads begun
    // then): told, true.
    bool readAgainMeanwhile(quint64 read);
    // Another file came in the unreadable one's place meanwhile: it is read instead, what the user
    // changed meanwhile kept first (or told why not), true.
    bool readReplacementMeanwhile();
    // No new library can start now (newLibraryCannotStart): told, true.
    bool newLibraryCannotStartNow();
    // The box that confirms the new library; setAside: what is renamed, and to what. True when confirmed.
    bool confirmNewLibrary(const QString& setAside);
    // The notice that the new library started: what was kept of the file (kept) and of the changes
    // (keptMeanwhile), and why the new library could not be saved (notSaved; empty when it was).
    void tellNewLibraryStarted(const QString& kept, const QString& keptMeanwhile, const QString& notSaved);
    // The library made from older data is read: the question whether to delete the older data.
    void askAboutOlderData();
    // "Delete My Old Data": only while a file that can be read holds the library made from it.
    void deleteOlderData();
    // Before another library takes the place of the one in memory after the read's question: what
    // the user changed since it was asked, kept in a side file (*kept then holds a sentence naming
    // it). False (error filled) when it could not be kept; nothing may replace the library then.
    // wholeLibrary: the library in memory is the only copy, kept whether the user changed anything
    // or not; when: the words for the time the changes were made in ("while deciding").
    bool keepChangesMadeWhileAsking(
        const LibraryData& beforeAsking, bool wholeLibrary, const QString& when, QString* kept, QString* error);
    void installHooks();
    // After a read: Preferences left open show the settings in effect.
    void preferencesFollowRead();
    // The watcher's report: the file is read now, or at a tick when the user is not typing.
    void watcherFoundChange();
    // The user is not typing, or an autosave held back for a whole period finds them between words.
    bool autosaveMayRun() const;
    void stopHoldingAutosave();

    winMain& m_window;
    LibraryStore m_store;
    IdleTimer* m_idle;
    LockCovers* m_lockCovers;
    StartupUpdateCheck* m_update = nullptr;
    QPointer<LibraryWatcher> m_watcher;
    CloseRequest m_close;
    LoadResult m_lastLoad;
    QString m_lastReportedSaveError;
    bool m_lastReportedForLibrary = false; // not the window file's alone
    // The notice of the library's failed save, until a save goes through.
    UserMessages::NoticeId m_saveFailedNotice = 0;
    // The read under way takes another computer's save: a file found short (still being written)
    // is looked at again before anything is asked.
    bool m_readingChangedFile = false;
    // Counts the reads begun: a read's answers are out of date once another has begun while its
    // question was up.
    quint64 m_readsBegun = 0;
    // The read's question while it waits in the notices, its words, and the library as it was
    // when asked.
    UserMessages::QuestionId m_readQuestion = 0;
    QString m_readQuestionText;
    quint64 m_readQuestionRead = 0;
    // The notice that another computer's save could not be read (what is open here could not be
    // kept aside), and the one that the library file can be read again: each until its state ends.
    UserMessages::NoticeId m_notReadNotice = 0;
    UserMessages::NoticeId m_readAgainNotice = 0;
    LibraryData m_beforeReadQuestion;
    // The question about older data converted, and the library made from it (counted as the store
    // counts the libraries put in memory).
    UserMessages::QuestionId m_olderDataQuestion = 0;
    quint64 m_convertedLibrary = 0;
    // The side file a re-read of another computer's save kept what was not saved here in, while
    // that read runs: a new library started in the file's place before it ends names it (and
    // empties this).
    QString m_keptBeforeRead;
    bool m_endingSession = false;
    bool m_closing = false; // a close request runs: it reads and asks nothing of its own
    // The file the last read of another computer's save could not be read over, because what is
    // open here could not be kept aside: its notice is not shown again for the same file.
    FileStamp m_notKeptOver;
    // The side file keepWhileReadOnly keeps the library in, for the library in memory counted so
    // (LibraryStore::replacements), and why it last could not.
    UnsavedChangesKeeper::SideFile m_readOnlySide;
    quint64 m_readOnlySideOf = 0;
    QString m_readOnlyKeepError;
    bool m_autosaving = false;
    // Looks for the pause that an autosave held back by typing waits for.
    QTimer* m_autosaveAtPause;
    // Clock time a held-back save counts its period from: the first tick held back, or the last
    // save made while the user typed on; -1: none is held.
    qint64 m_autosaveHeldSinceMs = -1;
    bool m_savingForSession = false;   // the session manager waits for this save's answer
    bool m_changedBeforeSave = false;  // the library held changes as the close's last save began
};
