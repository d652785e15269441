#pragma once

#include "platform/FileReader.h"
#include "platform/FileStamp.h"
#include "store/LibraryData.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// One read of a library file: its bytes read whole once, and deciphered with the library key once.
// Every part that takes a library from a file (the reader, a look at the library's place, the
// backup, the Dropbox link and unlink) reads it here.
struct LibraryFileRead
{
    enum class Bytes
    {
        Drop, // deciphered in place: only the library, the digest and the size are kept
        Keep, // the bytes as read are kept too (a copy of them is written elsewhere)
    };

    QString path;
    FileReader::Result result = FileReader::Result::Missing;
    FileStamp stamp;   // the file the bytes were read from, taken before the first byte (Read only)
    QString why;       // not read, or not read as a library: why, from a small letter
    QByteArray digest; // the digest of the bytes read (LibraryWatcher::digestOf)
    qint64 size = 0;   // how many bytes were read
    QByteArray bytes;  // the bytes as read (Bytes::Keep)
    std::optional<LibraryData> library; // what they hold, when they read as a library

    // The file at path read and deciphered.
    static LibraryFileRead of(const QString& path, Bytes bytes = Bytes::Drop);

    bool read() const { return result == FileReader::Result::Read; }
};
