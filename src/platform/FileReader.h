#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QFile;
struct FileStamp;

// Every file the program reads from disk is read here. Only a regular file (a symbolic link
// followed) of at most the size its kind allows is read: a named pipe would keep the reader
// waiting for a writer for good, a device may never end, and a folder holds no bytes of its own.
// A file looked at first is opened without waiting and looked at again once open, in case a
// named pipe has taken its place meanwhile. A file whose size is given as 0 (the kernel's /proc
// files, some FUSE file systems) is read to its end, and refused once it passes the limit.
class FileReader
{
public:
    enum class Result
    {
        Read,
        Missing, // no file at the path (a link to none included)
        NotRead  // the reason says why
    };

    // The bytes of the file at path, and *stamp the file they were read from, taken before the
    // first byte. Anything but Read leaves *bytes empty and *stamp as it was, and *why (when
    // given) says what the file is, in words that follow "could not be read: " ("it is not a
    // regular file", "it is larger than 1 MB", the system's cause).
    static Result
    read(const QString& path, qint64 maxSize, QByteArray* bytes, QString* why = nullptr, FileStamp* stamp = nullptr);
    // What read would answer of the file as it is now, reading nothing: for a file that another
    // part (a Qt class given only the path) reads itself.
    static Result check(const QString& path, qint64 maxSize, QString* why = nullptr);
    // The file at path opened into *file (read-only, unbuffered) when read would read it, for a
    // caller that does something else with it than read it whole (a lock file tried for its
    // lock); *opened is the file opened. The same answers as read otherwise.
    static Result
    open(const QString& path, qint64 maxSize, QFile* file, QString* why = nullptr, FileStamp* opened = nullptr);

    static QString notRegularFile();
    static QString largerThan(qint64 maxSize);
};
