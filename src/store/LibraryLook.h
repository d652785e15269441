#pragma once

#include "platform/FileStamp.h"

#include <QByteArray>
#include <QString>

// What stands in the library's place now, from one look at it (LibraryFileState says what that is to
// the library open here).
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
    QByteArray digest; // Unreadable: the digest of the bytes read (LibraryWatcher::digestOf)

    // The file at path as it is now. A file other than the one known is read and deciphered.
    static LibraryLook at(const QString& path);

    // A read would put a library in memory from it.
    bool readable() const { return kind == Kind::Known || kind == Kind::Library; }
    // There is something in the library's place that no read can take.
    bool unreadable() const { return kind == Kind::Unreadable || kind == Kind::NotAFile; }
};
