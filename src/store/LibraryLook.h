#pragma once

#include "platform/FileStamp.h"

#include <QString>

// What stands in the library's place now, from one look at it. Every decision about the library
// file (whether a read may take the library's place, whether the library open here is the only
// copy, what the user is told) is taken on a look of its own, when it decides: never on one taken
// before a wait, a question or a read.
struct LibraryLook
{
    enum class Kind
    {
        Known,      // the library as last read or saved here: the file left then, or those bytes back
        Library,    // another library file, which can be read (another computer's save)
        Unreadable, // a file that cannot be read as a library: damaged, empty, another key's
        NotAFile,   // a folder, a named pipe, a socket or a device
        NoFile
    };

    QString path;
    Kind kind = Kind::NoFile;
    FileStamp stamp;
    QString why; // Unreadable, NotAFile: why it cannot be read, from a small letter

    // The file at path as it is now. A file other than the one known is read and deciphered.
    static LibraryLook at(const QString& path);

    // A read would put a library in memory from it.
    bool readable() const { return kind == Kind::Known || kind == Kind::Library; }
    // There is something in the library's place that no read can take.
    bool unreadable() const { return kind == Kind::Unreadable || kind == Kind::NotAFile; }
};
