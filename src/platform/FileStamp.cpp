/*
 * Builds a FileStamp from stat data, taken either by path with links followed or from an open
 * descriptor, and turns its nanosecond modification time into a QDateTime.
 */
#include "platform/FileStamp.h"

#include <QFile>

#include <sys/stat.h>

FileStamp FileStamp::fromStat(const struct stat& info)
{
    FileStamp stamp;
    stamp.state = S_ISREG(info.st_mode) ? State::Present : State::NotAFile;
    stamp.device = quint64(info.st_dev);
    stamp.inode = quint64(info.st_ino);
    // Anything but a regular file keeps only device and inode, which is all operator== compares
    // for NotAFile; size and time stay 0.
    if (stamp.state == State::NotAFile)
        return stamp;
    stamp.size = qint64(info.st_size);
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

FileStamp FileStamp::of(const QString& path)
{
    struct stat info{};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return absent();
    return fromStat(info);
}

FileStamp FileStamp::ofDescriptor(int fd)
{
    struct stat info{};
    // A failed fstat leaves the stamp Unknown, not Absent as of() gives.
    if (fd < 0 || ::fstat(fd, &info) != 0)
        return FileStamp{};
    return fromStat(info);
}

QDateTime FileStamp::modified() const
{
    if (!exists())
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(modifiedNs / 1000000);
}
