#pragma once

#include "platform/FileStamp.h"
#include "store/KeptAside.h"
#include "store/LibraryData.h"
#include "store/LibraryFileState.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <utility>

class DomainLibrary;
struct LibraryFileRead;
struct LibraryLook;

// What the library reader asks of the window; each hook may be left empty.
struct LibraryHooks
{
    // The window's "the program is filling controls" flag.
    std::function<void(bool)> setUserChanged;
    // Check the sort menu item (empty name: none) and sort the domain list by this column.
    std::function<void(int column, const QString& menuItem)> applySortOrder;
    // Refill the groups sidebar from the library's groups ("Domain Library" first) and select
    // this row, which refills the domain list.
    std::function<void(int row)> fillSidebar;
    // Arm the idle re-login timer as repeating with this period.
    std::function<void(int periodMs)> armReLoginTimer;
    // Lock the window and ask for the password; returns when the login window has closed.
    std::function<void()> lockWindow;
    // Copy the scanner settings into the scanner window and start or stop its interval scan.
    std::function<void()> setupScanner;
    // Older data was converted, and the library made from it is read: the older folder may be
    // deleted now, if the user wants (the window asks, and deletes on its own answer).
    std::function<void()> offerToDeleteOldData;
    // A save found the library file changed since this program last read or wrote it: read it
    // first, as the library watcher does. False (with a sentence in error) when it cannot be read
    // now; nothing is saved then.
    std::function<bool(QString* error)> readChangedFile;
    // The ID of a new record whose first name is still being typed in place (empty: none). No
    // save writes it before that name is ended: a save writes the library without it and leaves
    // the library marked unsaved, and the autosave writes nothing more until something else changes.
    std::function<QString()> recordBeingNamed;
    // Writes what the editors open in place hold (a name typed for a new record or over a domain's
    // name, a group's name) into a copy of the library, as ending them would; the editors stay open.
    std::function<void(LibraryData& data)> openEditsInto;
    // The library file was written: what was told of a save that failed before is no longer so.
    std::function<void()> librarySaved;
};

enum class LoadStatus
{
    FirstRun,  // no library file: first-run defaults applied
    Loaded,    // the library file was read
    Unreadable // the file exists but could not be read: nothing applied, saving is off
};

struct LoadResult
{
    LoadStatus status = LoadStatus::FirstRun;
    QString error;       // a sentence for the user when something went wrong
    QString warning;     // Loaded, but part of the file could not be read: what, and where it is kept
    QString path;        // the library file looked for
    QDateTime modified;  // its modification time when it was read (Loaded, Unreadable)
    FileStamp stamp;     // the file read (Loaded, Unreadable), or Absent (FirstRun)
    double version = 0;  // the file's version (Loaded)
    bool converted = false;
};

// Loads the library file into the DomainLibrary and Globals, and saves them back. Keeps the
// "do not save" state: a library file that exists but cannot be read is never overwritten
// until the caller allows it.
class LibraryStore
{
public:
    explicit LibraryStore(DomainLibrary& library);

    LibraryHooks hooks;

    // The library reader: converts older data or applies first-run defaults when there is no
    // library file; replaces the library, the groups and every stored setting otherwise.
    LoadResult readPrefs();
    // The one save routine. False (with a sentence in error) when saving is off or the file
    // could not be written; the library file is then unchanged and library.changed stays set.
    [[nodiscard]] bool writePrefs(QString* error = nullptr);
    // The library as it is kept aside (a side file, the copy taken into Dropbox): every record, and
    // what the editors open in place hold, as ending them would write it, while they stay open.
    LibraryData libraryToKeep() const;
    // Its bytes; empty (with a sentence in error) when the library key is not usable. Stores a
    // plain access-lock password hashed from here on.
    QByteArray currentLibraryBytes(QString* error = nullptr);
    // The autosave tick: saves when there are unsaved changes, then writes the window file
    // when the frame changed. False when either failed; windowFileOnly is then set when the
    // library needed no save or was saved, and only the window file was not written (whether a
    // file that can be read holds the library is onlyCopy's to say).
    [[nodiscard]] bool autosaveTick(QString* error = nullptr, bool* windowFileOnly = nullptr);
    // The Save command: always saves, then the window file when the frame changed.
    [[nodiscard]] bool saveCommand(QString* error = nullptr, bool* windowFileOnly = nullptr);
    // Reads the library file through hooks.readChangedFile when it is not the file our last read or
    // write left (the watcher's rule), and looks again after each read; true when there was nothing
    // to read or the file now is the one read. Every save runs it first, so no save writes over a
    // change it has not read.
    [[nodiscard]] bool readChangedFileFirst(QString* error = nullptr);

    // The library's place as it is now (path: the library file), and what it is to the library open
    // here: one look, for one decision or one text.
    LibraryFileState fileState(const QString& path = QString()) const;
    // A save now would be refused: the library is kept read-only over what stands where it would
    // write (keptReadOnly), or older data could not be converted. (Something come there since that
    // cannot be read is refused too, by the save itself, once it has looked.)
    bool savingBlocked() const;
    // The library is kept read-only: what stands in the library file's place cannot be read, and is
    // what the last look found so (something come since is read first), so nothing is saved over
    // it, and the library is kept in a side file.
    bool keptReadOnly() const;
    // While the program ends (a signal, the session's end) a failed save's sentence says only what
    // happened, not that the changes stay open: the caller says where they went.
    void setProgramEnding(bool on) { m_programEnding = on; }
    // While a read runs (with the login at start asked inside it), the library in memory is not
    // the file's yet: no save writes it (writePrefs fails, the autosave waits). readPrefs holds
    // itself; a caller that looks at the file again around it holds the store until it is done.
    class ReadHold
    {
    public:
        explicit ReadHold(LibraryStore& store)
            : m_store(store)
        {
            if (m_store.m_reads++ == 0)
                m_store.m_replacementsAtRead = m_store.m_replacements;
        }
        ~ReadHold() { --m_store.m_reads; }
        Q_DISABLE_COPY_MOVE(ReadHold)

    private:
        LibraryStore& m_store;
    };
    bool readInProgress() const { return m_reads > 0; }
    // Counts the libraries put in memory (reads, a new library, older data converted): one
    // counted since another is a library of its own.
    quint64 replacements() const { return m_replacements; }
    // The library file there now is the one the last read or write here left, and it could be
    // read: the library open here, as last read or saved, is in it.
    bool fileHoldsTheLibraryRead() const;
    // The library file there now can be read, and holds the library open here as it is, what the
    // editors open in place hold included: reading it in loses nothing.
    bool fileHoldsTheLibraryOpenHere() const;
    // Why a save waits while a read runs, from a small letter.
    QString readStillRunning() const;
    // A read runs, and the library in memory is not the user's: it is the program's first, or it
    // has put another library in memory. (A read of another computer's save that has not, or that
    // found the file unreadable, leaves the user's library there, changes and all.)
    bool readReplacesLibrary() const
    {
        return readInProgress() && (m_replacementsAtRead == 0 || m_replacements != m_replacementsAtRead);
    }
    // How onlyCopy takes a library file that is not the one the last read or write here left
    // (another computer's save, not read yet).
    enum class NewerFile
    {
        // Read and deciphered once: one that can be read holds the library in its newer form where
        // the file it replaced held a library (LibraryFileState). For an end, a save request,
        // whatever keeps the library as it is.
        Read,
        // Counted as the file it replaced: for a read about to put it in the library's place, to
        // which it is no copy of the library open here.
        AsTheOneItReplaced,
    };
    // The one answer to "is the library in memory the only copy of itself": no library file on
    // disk can be read and holds it (none there, one that cannot be read, or another library in the
    // place of one that held none), and the
    // library in memory is something of the user's (holdsUsersLibrary). One a read under way put in
    // memory is the caller's to leave out (readReplacesLibrary). One look at the file (a stat) when
    // it is the one the last read or write here left; another file there is read and deciphered
    // once, or not looked into (newer). Each decision asks it once, and again after any question
    // it asked: the file may have gone, or another come, while the user decided.
    OnlyCopy onlyCopy(NewerFile newer = NewerFile::Read) const;
    // The library in memory is something of the user's: a file was read into it, it was saved from
    // here, or it was changed here. The first-run library nobody changed holds nothing of anyone's.
    // (Whose the library is, not whether a file holds it: that is onlyCopy.)
    bool holdsUsersLibrary() const;
    // A side file written in this run (UnsavedChangesKeeper) that holds the library in memory as it
    // is now, as a save would write it, and is still as it was written: a stat, and a comparison of
    // the library with what went into that file. Empty when there is none: what would be kept is
    // then in no side file yet.
    QString sideFileHoldingTheLibrary() const;
    // A re-read looked at the library file and found it cannot be read (look): nothing is read, the
    // library in memory stays as it is, kept read-only over that file, as a read that found it so
    // would leave it.
    LoadResult takeUnreadable(const LibraryLook& look);
    // The unlink moves the library back to the preferences folder; its save comes next. The
    // library in memory, read from a file or saved there in this run, replaces the file there when
    // it holds all that file holds (LibraryDifferences: every domain with the same contents, the
    // groups, the shortcuts and the settings): the linked library began as a copy of it. Another
    // library there (something it lacks, or holds otherwise, changed here or there since), or one
    // that cannot be read, is first kept beside it under a name with the time, and *kept gets
    // sentences for the user saying why and naming that file; false (with a sentence in error) when it could not be kept, and
    // nothing may be saved there then. A library that no file was read into (a start that found
    // none, or none it could read) replaces nothing: *readFirst is set when there is a library
    // there, or older data to convert there, that the caller reads before the save, keeping what
    // was changed here since in a side file; with neither, the save simply writes it there.
    // Something there that cannot be read at all (a folder, a named pipe) refuses the unlink: false,
    // with error saying what is there.
    bool takeLocalFile(KeptAside* kept = nullptr, QString* error = nullptr, bool* readFirst = nullptr);
    // Where a library file that could not be read is kept when the user starts a new one: in its
    // own folder, under a name with the time that no file has yet ("com.fernwick.qvry unreadable
    // 2026-12-13 11.55.07.db").
    static QString unreadableAsideName(const QString& path, const QDateTime& now);
    // The same with another word for why it is kept ("com.fernwick.qvry kept 2026-12-13 11.55.07.db").
    static QString asideName(const QString& path, const QString& why, const QDateTime& now);
    // The file at path reads as a library with the library key: true with its bytes (when bytes is
    // given), else false with why, from a small letter.
    static bool fileHoldsALibrary(const QString& path, QByteArray* bytes, QString* why);
    // Renames the file to target, never over an existing file. False with a sentence in error.
    static bool setAside(const QString& path, const QString& target, QString* error = nullptr);

    // "The library was not saved: " and why, from a small letter: the sentence of a save that failed.
    static QString notSaved(const QString& why);
    // The sentence of a failed save (error) told with when it failed ("as Quillory ended"): "The
    // library was not saved as Quillory ended: it is still being read." Any other sentence (a
    // file's, a folder's) follows the head whole.
    static QString notSavedWhen(const QString& error, const QString& when);

    // Kept in the library (DomainLibrary::useDropbox); set from the marker file by reads and saves.
    bool useDropbox() const;
    void setUseDropbox(bool on);

    // The sort table: the domain list column for a sort order, and its menu item (empty
    // for the custom order and unknown texts).
    static int sortColumnFor(const QString& sortBy);
    static QString sortMenuItemFor(const QString& sortBy);
    // The sidebar row to select: the last group whose ID is the selected group while the
    // sidebar is shown, else row 0 ("Domain Library").
    static int selectedSidebarRow(const DomainLibrary& library);

    // The first-run values of the settings, the shortcut lists and the window frame.
    void applyFirstRunDefaults();
    // The same without the window frame (which the window file keeps).
    void applyFirstRunSettings();
    void addDefaultLogins();

    static inline const QStringList DefaultLogins = {QStringLiteral("WordPress"),
                                                     QStringLiteral("Blog"),
                                                     QStringLiteral("CMS"),
                                                     QStringLiteral("Newsletter"),
                                                     QStringLiteral("Store"),
                                                     QStringLiteral("Forum"),
                                                     QStringLiteral("CPanel")};

private:
    static inline const QString NotSavedHead = QStringLiteral("The library was not saved");
    // How often a save reads another computer's save that keeps coming in before it gives up.
    static constexpr int ReadsBeforeASave = 5;
    QString keptChangingMessage() const;
    // "Your changes stay open here" and what follows, or nothing while the program ends.
    QString changesStayOpen(const QString& sentence) const;
    // The save; *notRead is set when it stopped because a changed library file could not be read
    // yet. A failure leaves the library marked changed.
    bool save(QString* error, bool* notRead);
    // Writes the library over the file last read or written here, reading any other first.
    bool saveOverKnownFile(QString* error, bool* notRead);
    // Writes the library (when library is true), then the window file when the frame changed. With
    // waitForUnread, a library file changed elsewhere that cannot be read yet is left for later
    // rather than counted as a failure.
    bool saveBoth(bool library, bool waitForUnread, QString* error, bool* windowFileOnly);
    void apply(LibraryData& data);
    // A read put another library in memory: a file's, or (firstRunOnly) the first-run library, or
    // the empty one kept after older data failed to convert.
    void replacedLibrary(bool firstRunOnly);
    // The lock, the adjustments of files before 3.0, and the scanner set-up.
    void finish(bool before30);
    void setUserChanged(bool on);
    // What a save writes: the library's data, and the ID of the record being named that it leaves
    // out (empty when there was none).
    struct SavedLibrary
    {
        LibraryData data;
        QString leftOut;
    };
    // The library as a save writes it: without the record being named (naming; empty: none).
    LibraryData libraryToSave(const QString& naming) const;
    // The library's bytes into bytes, reusing its memory, without the record being named (saved,
    // when given, gets what was written); false when the library key is unusable.
    bool buildLibraryBytes(QByteArray& bytes, QString* error, SavedLibrary* saved = nullptr);
    // Before the library is enciphered: false (with a sentence in error) when the library key is
    // not usable; else a plain access-lock password is stored hashed from here on.
    static bool readyToEncipher(QString* error);
    QString recordBeingNamed() const;
    // The last save left out the record that is still being named, and nothing else has changed
    // since: the file holds all there is to save now.
    bool onlyRecordBeingNamedUnsaved() const;
    // Before the first save over a file that was read only in part: a copy of it as it is.
    // False (with a sentence in error) when the copy could not be made; nothing is saved then.
    bool keepPartlyReadFile(const QString& target, QString* error);

    // The steps of takeLocalFile after a start that read no library file (firstRunOnly): true when
    // what is there (a library, or nothing) is read first or simply saved over, *readFirst telling
    // which; false for bytes that cannot be read as a library, which are kept aside first.
    bool readBeforeTheSave(const LibraryFileRead& there, bool* readFirst);
    // What is there is kept beside it under a name with the time unless it is a library the one in
    // memory holds all of; *kept says why and where. False (error filled) when it could not be kept.
    bool keepAsideUnlessHeld(const LibraryFileRead& there, KeptAside* kept, QString* error);

    // Why a save over what the state looked at is refused, or nothing.
    QString blockReason(const LibraryFileState& state) const;

    DomainLibrary& m_library;
    bool m_programEnding = false;
    int m_reads = 0;
    // The digest of unreadable bytes the unlink copied aside before its save goes over them.
    QByteArray m_keptAsideDigest;
    // readPrefs, held as a read.
    LoadResult readHeld();
    // The steps of a read: older data that could not be converted into dir (why: error), no library
    // file at result.path (first-run defaults), and the file there read.
    LoadResult conversionFailed(LoadResult result, const QString& dir, const QString& error);
    LoadResult startWithoutFile(LoadResult result);
    LoadResult readFile(LoadResult result);
    // The file at path was read only in part (problem says what was not): it is copied aside before
    // the first save replaces it (keepPartlyReadFile). The warning that says so.
    QString keepBeforeTheFirstSave(const QString& path, const QString& problem);
    // The read found the file at result.path unreadable (why: reason): known as such, and no save
    // goes over it.
    LoadResult foundUnreadableFile(LoadResult result, const QString& reason);
    // Older data that could not be converted: no save at all until a read succeeds.
    QString m_conversionFailure;
    // How often a read replaced the library in memory: a save that read another computer's library
    // leaves nothing of ours unsaved (what was is in a side file).
    quint64 m_replacements = 0;
    quint64 m_replacementsAtSave = 0; // m_replacements when the save under way began
    quint64 m_replacementsAtRead = 0; // m_replacements when the read under way began
    // The library in memory holds only what a read that found no library file began with (or what
    // the program began with, when the first read could not read its file), changed here since or
    // not (m_firstRunChanged): no file was read into it, none saved in the preferences folder from it.
    bool m_firstRunOnly = true;
    bool m_firstRunChanged = false;
    // A library file read only in part, and the name its copy gets before a save replaces it.
    QString m_partlyRead;
    QString m_partlyReadCopy;
    // What the last save wrote when it left out a record being named; empty after any other save
    // and after a read.
    std::optional<SavedLibrary> m_savedWithoutRecord;
    // What the last currentLibraryBytes wrote out: the digest of its bytes and the library they
    // hold, to know a side file that holds the library as it is now (sideFileHoldingTheLibrary).
    struct BuiltLibrary
    {
        QByteArray digest;
        LibraryData data;
    };
    std::optional<BuiltLibrary> m_lastBuilt;
    // The last save's bytes (enciphered as on disk), kept so that the next autosave writes into
    // memory already in place instead of faulting in a file's worth of fresh pages.
    QByteArray m_saveBuffer;
};
