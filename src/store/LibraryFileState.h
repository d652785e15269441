#pragma once

#include "store/LibraryLook.h"

#include <QString>

// Whether the library in memory is the only copy of itself, and why: no file on disk that can be
// read holds it.
enum class OnlyCopy
{
    No,             // a library file that can be read holds it, or it holds nothing of the user's
    UnreadableFile, // the library file there cannot be read
    NoFile,         // no library file is there (gone, its folder away, something else in its place)
    OtherLibrary    // another library came in the place of a file that held none: not this one
};

// What the library's file is to the library open here, from one look at its place, and what this
// program read or wrote there itself (the bytes it last read as a library or wrote). Taken when a
// decision is made or a text is shown, never kept across a wait, a question or a read: nothing
// else says whether the library is read-only, whether a save may go over the file, or whether the
// library open here is the only copy.
struct LibraryFileState
{
    LibraryLook look;
    // The file this program last read or wrote in the library's place held a library: another
    // library there now is that one in a newer form (another computer's save of it). False when the
    // last look here found bytes it could not read, or nothing.
    bool lastFileALibrary = false;
    // Nothing is in the library's place, and the file this program last read or wrote as a library
    // is still as it was in the library's other folder (the Dropbox link changed from outside).
    bool knownElsewhere = false;
    // The library in memory is something of the user's (LibraryStore::holdsUsersLibrary).
    bool usersLibrary = false;
    // The digest of bytes that could not be read and that were copied aside before a save goes over
    // them (the unlink): those bytes, and only those, may be replaced.
    QByteArray keptAsideDigest;
    // What stands there is what this program's last look found it could not read (and asked about):
    // not something come since, which a save reads first.
    bool lookedAtAlready = false;

    // The library's place as it is now.
    static LibraryFileState at(const QString& path, bool usersLibrary, const QByteArray& keptAsideDigest = {});

    // A file that can be read holds the library open here, as last read or saved (what was changed
    // since is a save's to write), or in another computer's newer form.
    bool fileHoldsTheLibrary() const
    {
        return look.kind == LibraryLook::Kind::Known || (look.kind == LibraryLook::Kind::Library && lastFileALibrary)
               || knownElsewhere;
    }
    // What stands there is no library and is kept as it is: nothing is saved over it.
    bool refusesSaves() const
    {
        return look.unreadable() && (look.digest.isEmpty() || look.digest != keptAsideDigest);
    }
    // The library is kept read-only over it: a save refused there is no failure to tell again (the
    // read said so), and the library goes to the one side file instead.
    bool readOnly() const { return refusesSaves() && lookedAtAlready; }
    // Whether the library in memory is the only copy of itself.
    OnlyCopy onlyCopy() const;
    // The sentence of a save refused over what is there, or nothing when a save may go there.
    QString refusal() const;
};

// What the texts say of the library's file where the library open here is the only copy, from a
// small letter: "there is no library file on disk".
QString fileOnDisk(OnlyCopy onlyCopy);
