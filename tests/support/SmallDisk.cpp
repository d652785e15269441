/*
 * Mounts test file systems with mount(2) and takes them down on destruction. SmallDisk puts a
 * size-limited tmpfs over a folder and can fill it. ReadOnlyFolder binds a folder over itself and
 * remounts that bind read-only, optionally after binding it writable elsewhere. Each constructor
 * sets flags only for mounts that succeeded, and the destructor detaches just those; any failure
 * leaves its reason in m_error.
 */
#include "support/SmallDisk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

SmallDisk::SmallDisk(const QString& folder, qint64 size, bool readOnly)
    : m_folder(folder)
{
    // tmpfs reads size in bytes, so the default 1 << 20 gives "size=1048576,mode=0700".
    const QByteArray options = "size=" + QByteArray::number(size) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", readOnly ? MS_RDONLY : 0, options.constData()) == 0)
        m_mounted = true;
    else
        m_error = QStringLiteral("no tmpfs could be mounted on %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

bool SmallDisk::fill()
{
    if (!m_mounted)
        return false;
    const QByteArray path = QFile::encodeName(QDir(m_folder).filePath(QStringLiteral("filler")));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    // Whole 4096-byte blocks go first until one fails, then single bytes, so free space smaller
    // than a block is taken too.
    for (qsizetype size : {block.size(), qsizetype(1)})
        while (::write(fd, block.constData(), size_t(size)) > 0) {
        }
    // errno comes from the write that stopped the loop; any failure but ENOSPC makes the result
    // false.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

ReadOnlyFolder::ReadOnlyFolder(const QString& folder, const QString& writableAt)
    : m_folder(folder)
    , m_writableAt(writableAt)
{
    const QByteArray path = QFile::encodeName(folder);
    if (!writableAt.isEmpty()) {
        const QByteArray other = QFile::encodeName(writableAt);
        // This bind is made before the folder's own mount becomes read-only below, so this second
        // view of the same files stays writable.
        if (!QDir().mkpath(writableAt) || ::mount(path.constData(), other.constData(), nullptr, MS_BIND, nullptr) != 0) {
            m_error = QStringLiteral("%1 could not be bound at %2: %3")
                          .arg(folder, writableAt, QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_boundWritable = true;
    }
    // A read-only bind takes two steps: a plain bind, then a remount of it with MS_RDONLY.
    if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) {
        m_error = QStringLiteral("%1 could not be bound read-only: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // Set before the remount so that a failed remount is still unmounted by the destructor;
    // mounted() stays false because m_error is set.
    m_bound = true;
    if (::mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        m_error = QStringLiteral("%1 could not be made read-only: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    // MNT_DETACH unmounts even while files below are still open.
    if (m_bound)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    if (m_boundWritable)
        ::umount2(QFile::encodeName(m_writableAt).constData(), MNT_DETACH);
}
