#pragma once

#include "store/KeptAside.h"
#include "store/UnsavedChangesKeeper.h"

#include <QString>

#include <functional>

// Moves the library into ~/Dropbox/Quillory Library or back, as the preferences' "Link to Dropbox"
// asks when the window closes. The library is copied with checked file copies, and the marker file
// that makes the program read and write there is written only once the copy is in place; a failure
// leaves the library where it was. Unlinking saves the library in memory back into the preferences
// folder, so nothing made while linked is lost, and never deletes anything in the Dropbox folder; a
// library that no file was read into reads the one there instead. The marker file goes only once
// that save succeeded: a failed one leaves the library linked, as the message then says.
class DropboxLink
{
public:
    struct Hooks
    {
        std::function<bool()> useDropbox;
        std::function<void(bool)> setUseDropbox;
        std::function<bool(QString* error)> writePrefs; // the one save; false (error filled) when not written
        // Reads the library from where the marker says in place of the one in memory, as every
        // replacement of the library reads: what was not saved is kept in a side file first, and a
        // notice names it.
        std::function<void()> readPrefs;
        // The Dropbox folder holds a library already: true to use that one instead of ours.
        std::function<bool(const QString& folder)> askUseExisting;
        // Before the unlink's save: lets the library in memory replace the library file in the
        // preferences folder when it came from one, keeping another library there beside it first
        // (*kept says why and names it for the user), or reads that library in its place when no
        // file was read into the one in memory (*replaced set once it is read); false, with *error
        // filled, when what was to be kept could not be (LibraryStore::takeLocalFile). Left empty,
        // the save reads that file first.
        std::function<bool(KeptAside* kept, QString* error, bool* replaced)> takeLocalFile;
        // What is still being typed in place (a new name, a rename, a group's name, a grid cell) goes
        // into its record: before the save that another library takes the place of next.
        std::function<void()> endOpenEdits;
        // How many times a library was put in the place of the one in memory so far: a save that
        // read another computer's save first counts one more. Left empty, never.
        std::function<quint64()> replacements;
        // The failed unlink: the linked library read back over the one read here for its save,
        // which holds nothing that file does not. Left empty, readPrefs.
        std::function<void()> readLinkedBack;
    };

    enum class Outcome
    {
        Unchanged,
        Linked,           // our library was copied into the Dropbox folder
        LinkedToExisting, // the library found in the Dropbox folder is in use now
        Declined,         // the user kept the local library
        Unlinked,
        Failed            // nothing moved; error says why
    };

    struct Result
    {
        Outcome outcome = Outcome::Unchanged;
        QString error;
        // Unlinked: the file that was in the preferences folder was kept beside it, as this says.
        KeptAside kept;
    };

    static Result apply(bool linked, const Hooks& hooks);

    // The companion file copied beside the library when present.
    static inline const QString CompanionFileName = QStringLiteral("com.fernwick.qvrymb.dat");

    static QString failureTitle(); // "The Dropbox Link Could Not Be Changed"
    // "The Library on This Computer Was Kept", or, for a file that could not be read, "The
    // Unreadable File on This Computer Was Kept"
    static QString keptTitle(bool unreadable = false);
    // The unlink after a run that read no library from Dropbox opened the library on this
    // computer: what the user is told when what was changed since the start went to a side file.
    static UnsavedChangesKeeper::Wording localLibraryOpened();
    // The library read from the place the link or the unlink named, when what was not saved
    // (nothing, once the save before it succeeded) went to a side file first.
    static UnsavedChangesKeeper::Wording libraryReadFromItsNewPlace();
    static QString existingQuestion();
    static QString existingExplanation(const QString& folder);
    static QString useExistingCaption();
    static QString keepLocalCaption();

private:
    static Result link(const Hooks& hooks);
    static Result unlink(const Hooks& hooks);
    // What a failed unlink tells: the link file that stayed (markerStays), or the library not saved on
    // this computer while still linked or no longer linked, what was kept aside, and whether the
    // linked library was read back (linkedReadBack).
    static QString unlinkFailed(bool markerStays,
                                bool linked,
                                const QString& error,
                                const QString& markerError,
                                const KeptAside& kept,
                                bool linkedReadBack,
                                bool readAtHome);
    // What took the place of the library kept aside on this computer: the library from Dropbox, or
    // (readAtHome) a library saved there meanwhile, which the save read first.
    static QString savedInItsPlace(bool readAtHome);
    // The library could not be saved on this computer and stays linked: what Dropbox holds of it.
    static QString linkedLibraryUnsaved(const QString& error);
};
