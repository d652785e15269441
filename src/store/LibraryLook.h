#pragma once

#include "platform/FileStamp.h"
#include "store/LibraryFileRead.h"

#include <QByteArray>
#include <QString>

#include <functional>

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

    // The file at path as it is now. A file other than the one known is read and deciphered, once:
    // the same file looked at again, or read after the look, is not read again.
    static LibraryLook at(const QString& path);
    // The file at path read and deciphered: the library the last look deciphered when it looked at
    // this same file with the same key (taken: what a look read is read in once), else read now.
    static LibraryFileRead take(const QString& path);
    // The file at path can be read as a library, and holds the one given (made only when there is a
    // library there to compare it with). Read once with the look and the read around it.
    static bool holds(const QString& path, const std::function<LibraryData()>& library);

    // A read would put a library in memory from it.
    bool readable() const { return kind == Kind::Known || kind == Kind::Library; }
    // There is something in the library's place that no read can take.
    bool unreadable() const { return kind == Kind::Unreadable || kind == Kind::NotAFile; }
};
