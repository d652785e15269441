#pragma once

#include <QFileDevice>
#include <QString>

// What this program writes is its user's alone: the folders it makes are 0700 and its files 0600,
// whatever the umask. A folder that exists already keeps its mode: it may be the user's own
// (a Dropbox folder, the home folder). So may a calendar file another program wrote, when we
// rewrite it to take our own event out.
class PrivateFiles
{
public:
    static constexpr QFileDevice::Permissions FileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    // Makes path and every missing folder above it, each new one owner-only. True when path is a
    // folder afterwards, also when it was one before.
    static bool makeFolder(const QString& path);
    // Owner read and write only.
    static bool restrict(QFileDevice& file);
    static bool restrict(const QString& path);
    // Something is at path already: a file, a folder, or a link, even one that leads nowhere (a
    // new file is never written through it). A name for a new file is one where this is false.
    static bool nameTaken(const QString& path);
    // Copies source to target, a name no file has yet, owner-only from the start (QFile::copy
    // gives the copy the source's mode). The copy gets its name only once it is whole on disk.
    // The source is read as FileReader reads a file of at most maxSize bytes. False and the cause
    // when it cannot; no part of a copy is left.
    static bool copy(const QString& source, const QString& target, qint64 maxSize, QString* error = nullptr);
    // This program may make, rename and remove entries in the folder at path (it is there, and the
    // system grants this user write and search rights on it): what it says it will do there, it can.
    static bool canWriteIn(const QString& path);
    // The folder at path takes a new file of this many bytes now (not full, not read-only): found by
    // writing one under a hidden name, and removing it.
    static bool takesBytes(const QString& path, qint64 bytes);
    // The same over a file that may be there already, which stays as it was when the copy fails.
    static bool copyOver(const QString& source, const QString& target, qint64 maxSize, QString* error = nullptr);
};
