#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

struct stat;

// Tells one version of a file from another without reading it: the file itself on disk (device
// and inode: a file renamed into place is another file), its size and its modification time to
// the nanosecond. A clock that runs behind, or a sync client that keeps the sender's date, cannot
// make another's file pass for the one we know.
struct FileStamp
{
    enum class State
    {
        Unknown, // nothing looked at yet
        Absent,   // looked: nothing there (or a link that leads nowhere)
        NotAFile, // something that is no regular file in its place: a folder, a named pipe, a device
        Present
    };

    State state = State::Unknown;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    // The file at path, a symbolic link followed; Absent when nothing is there, NotAFile (with its
    // device and inode) when something else is.
    static FileStamp of(const QString& path);
    // The file an open descriptor reads or writes.
    static FileStamp ofDescriptor(int fd);
    static FileStamp fromStat(const struct stat& info);
    static FileStamp absent() { return FileStamp{State::Absent}; }

    bool isKnown() const { return state != State::Unknown; }
    bool exists() const { return state == State::Present; }
    // The modification time to the millisecond; invalid when there is no file.
    QDateTime modified() const;

    friend bool operator==(const FileStamp& a, const FileStamp& b)
    {
        if (a.state != b.state)
            return false;
        if (a.state == State::NotAFile)
            return a.device == b.device && a.inode == b.inode;
        return a.state != State::Present
               || (a.device == b.device && a.inode == b.inode && a.size == b.size && a.modifiedNs == b.modifiedNs);
    }
    friend bool operator!=(const FileStamp& a, const FileStamp& b) { return !(a == b); }
};
