#pragma once

#include "platform/UserMessages.h"
#include "store/LibraryStore.h"

#include <QString>

#include <optional>

class QWidget;

// What happens when the main window is asked to close or the program to quit: save, then hide
// the window (the interval scanner goes on), quit, or ask first while the scanner is on. The
// window hands in a Host; the decision itself needs no window.
class CloseRequest
{
public:
    // What the close request needs of the main window.
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual void stopIdleTimer() = 0;
        virtual bool dontSaveData() const = 0; // set by the login window's Quit
        virtual void setDontSaveData(bool on) = 0;
        // The lock's login window is up: a question would open behind it, covered, where nobody
        // can read or answer it, and the login would take no keys while it waits.
        virtual bool loginAsking() const = 0;
        // The library holds changes of the user's that are not written yet (a save that failed),
        // and is theirs to save: not one still being read.
        virtual bool libraryUnsaved() const = 0;
        virtual bool changedLocal() const = 0; // the window file needs writing
        // Each returns false with *error filled when the file could not be written.
        virtual bool saveLibrary(QString* error) = 0;
        virtual bool saveWindowFile(QString* error) = 0;
        // Whether the library in memory is the user's and no library file on disk can be read (it
        // is gone, damaged, or its folder away): it is then the only copy there is. Asked once for
        // each decision of an end, and again after every question: the file may go, or another
        // computer's save come, while the user decides.
        virtual OnlyCopy onlyCopyHere() const = 0;
        // The library in memory is something of the user's (not the first-run library nobody
        // changed, nor one a read under way put there).
        virtual bool holdsUsersLibrary() const = 0;
        // A side file written in this run that holds the library as it is now (empty: none): what
        // is in it needs no second one.
        virtual QString sideFileHoldingTheLibrary() const = 0;
        // The run ends without the library saved, or with the library only here (wholeLibrary):
        // what the user changed and did not save, or the whole library, is written to a side file,
        // as it would be saved (enciphered), in the preferences folder, or in the home folder where
        // that takes none. Its path; empty when nothing was left to keep, or (with *error filled)
        // when it could not be written.
        virtual QString keepUnsaved(bool wholeLibrary, QString* error) = 0;
        virtual bool clipboardRestorePending() const = 0;
        virtual void restoreClipboard() = 0; // puts the earlier contents back and stops its timer
        virtual void hideWindow() = 0;
        // The run ends at this close: the other windows close as at a quit, taking over what the
        // user changed in them, to be saved with the rest. False when one refused (the preferences,
        // their fields not agreeing): it stays open, and so does this window.
        virtual bool closeOtherWindows() = 0;
        // Asks the application to quit, later, with exit code 0. False when another window refused
        // the quit at once (the preferences, their fields not agreeing): this window stays open.
        virtual bool requestQuit() = 0;
        virtual void runCalendarSync() = 0; // returns when the calendar sync has finished
        // The close or quit was cancelled, or the window hidden instead: re-arm the idle lock.
        // When still locked (a login Quit called off), show the login window again; when
        // hidden with the access lock on, lock before the window is shown again.
        virtual void closeCancelled(bool windowHidden) = 0;
        virtual QWidget* dialogParent() const = 0;
    };

    explicit CloseRequest(Host& host);

    // Runs one close request. quitting is true when the application quits, false when only the
    // window is being closed. Returns true to cancel the close (or the whole quit).
    bool handle(bool quitting);
    // The session ends and nobody may be asked: the saves, the calendar sync and the clipboard
    // restore of a quit, without a question. The caller ends the program. False, doing nothing,
    // while the last steps of a quit or of another session end are running (a second signal
    // during the calendar sync): they end the program themselves.
    bool endSession();
    // The session manager asks for a save (a checkpoint, or a logout that may still be called off):
    // the library and the window file are written, without a question, and nothing else changes;
    // the idle lock runs on. False when either could not be written (the log says why). While the
    // last steps of a quit or a session end are running, nothing more is saved.
    bool saveForSession();
    // The login window's Quit: nothing is saved for the person at the lock screen (only what the
    // user changed and the lock could not save). Refused at once by another window (the
    // preferences' refusal is up), it is called off as any quit.
    void quitFromTheLogin();
    // The one end of every close or quit called off, wherever it was refused (here, by another
    // window, by the application's quit): the marks the quit set are cleared, the idle lock armed
    // again, and a locked window gets its login back at once.
    void quitCalledOff();

    static QString scannerQuestion(); // "Auto Scanner is On"
    static QString scannerExplanation();
    static QString quitCaption();         // "&Quit"
    static QString keepScanningCaption(); // "Keep Scanning"
    static QString saveFailedTitle();       // the library could not be saved
    static QString windowFileFailedTitle(); // only the window file was not written, and only its place is lost
    // What such a failure costs, after the writer's error: that the domains are saved; that the
    // latest changes are not (changesUnsaved); that nothing of the user's is open (usersLibrary
    // false); or, with no library file that can be read holding it (onlyCopy), that none holds them.
    static QString windowFileFailedExplanation(OnlyCopy onlyCopy = OnlyCopy::No,
                                               bool changesUnsaved = false,
                                               bool usersLibrary = true);
    static QString quitAnywayCaption();
    static QString cancelCaption();
    // Where a failed save's question at the end says the changes went: the side file, why it
    // could not be written (empty: nothing needed keeping); with the library only here, the whole
    // library, and what became of its file. said: what the question says above it (the save's
    // error); a cause it holds already is not told again. changed: the library holds changes not
    // saved, which the side file holds with it.
    static QString keptExplanation(const QString& sideFile,
                                   const QString& error,
                                   OnlyCopy onlyCopy = OnlyCopy::No,
                                   const QString& said = QString(),
                                   bool changed = true);
    // The log's line for a quit called off behind the lock's login, where nobody sees why.
    static void calledOffAtTheLock(const QString& why);

private:
    // What the saves of a close request wrote.
    struct Saved
    {
        bool library = true; // false when the library was to be saved and was not
        bool window = true;  // false when the window file was to be saved and was not
        bool all = true;     // the library and the window file, as far as they were to be saved
        QString error;       // why one was not
    };
    // The saves of a close request; the question, where one failed, is decideTheEnd's.
    Saved saveAll();
    // The saves of a session's request or end, which cannot ask: failures are only logged. False
    // when a file was not written.
    bool saveFiles(bool runEnds);
    // The close request's question; while the login window asks, nobody can answer it, and the
    // answer is the cancel button's.
    QString ask(const QString& title,
                const QString& explanation,
                const QStringList& buttons,
                int defaultIndex,
                int cancelIndex,
                UserMessages::Kind kind);
    bool cancel(); // quitCalledOff(); true, the close request's "cancel"
    // The lock's login is up: a question would go unseen. The log names it.
    bool nobodyToAsk(const QString& title) const;
    // What keepAside found and did.
    struct Kept
    {
        bool needed = false;  // something no file held was to be kept
        QString sideFile;     // the side file that holds it now (written now or before)
        QString error;        // why it could not be kept (needed, no side file)
        OnlyCopy onlyCopy = OnlyCopy::No;
    };
    // What a run that ends now would lose, as its question tells it: an end the user accepted
    // with "Quit Anyway" goes on without asking again only while it loses no more.
    enum class Loss
    {
        Nothing,
        WindowPlace, // the window file's place and size
        Changes,     // the changes the library file could not take
        WholeLibrary,
    };
    // The run ends without the library saved (saved false), or with no library file on disk that
    // can be read: what no file holds goes to a side file, unless one written before holds the
    // library as it is now, and the log names it (or says why not). Each call looks afresh at the
    // library file, once: a decision taken before a question is taken again after it, and a keep
    // that failed is tried again. Where the preferences folder takes none, the home folder does:
    // every end keeps it wherever it can before anyone is asked.
    Kept keepAside(bool saved);
    // What the end loses once keepAside did what it could; windowFileLost: the window file was not
    // written.
    static Loss lossOf(const Kept& kept, bool windowFileLost);
    // The one place an end asks about what it would lose, and decides: before a run the user
    // ends goes on, what no file holds is kept aside, or, where it could not be, the user is
    // asked first (Quit Anyway, Cancel). failure: why a save of this end failed (empty: none did),
    // told in that question, or in the log where nothing is lost; windowFileLost: the window file
    // was not written. After every answer the library file is looked at again and a keep that failed
    // tried again: a greater loss than the one accepted is asked about. False when the user
    // called the end off.
    bool decideTheEnd(bool saved, bool windowFileLost, const QString& failure);
    // The loss was accepted already in this close sequence: no need to ask again.
    bool accepted(Loss loss) const { return m_lossAccepted && loss <= *m_lossAccepted; }
    // A close sequence ends without ending the run (called off, or the window only hidden).
    void forgetSequence();

    Host& m_host;
    // What "Quit Anyway" accepted in this close sequence; nothing while it was not chosen.
    std::optional<Loss> m_lossAccepted;
    // What keepAside last told the log (the side file, or the loss nothing could be kept for), and
    // the failed save decideTheEnd last logged, in this close sequence.
    QString m_logged;
    QString m_loggedFailure;
    bool m_finishing = false;    // the last steps (calendar sync, clipboard) are running
    int m_sessionEnds = 0;       // endSession runs so far, to notice one during a question
};
