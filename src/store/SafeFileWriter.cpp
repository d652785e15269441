/*
 * Replaces a file in order: truncated owner-only temporary file, full write, fsync, rename over
 * the target, then fsync of the folder. Every failure before the rename removes the temporary file
 * and leaves the target alone. The optional modified date is read from the temporary file before
 * it is closed.
 */
#include "store/SafeFileWriter.h"

#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The C library's text for an errno code, taken in the local encoding.
QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool SafeFileWriter::write(const QString& targetPath,
                           const QString& tmpPath,
                           QByteArrayView bytes,
                           QString* error,
                           QDateTime* modified)
{
    const QString dir = QFileInfo(targetPath).absolutePath();
    if (!PrivateFiles::makeFolder(dir))
        return fail(error, QStringLiteral("The folder “%1” could not be created.").arg(QDir::toNativeSeparators(dir)));

    const QByteArray tmp = QFile::encodeName(tmpPath);
    const QByteArray target = QFile::encodeName(targetPath);
    // Owner-only: the file holds the user's enciphered passwords.
    ::unlink(tmp.constData()); // a leftover of an earlier run would keep its own permissions
    // Mode 0600 applies only when open creates the file, which the unlink above ensures. The umask
    // can narrow it but not widen it.
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(error,
                    QStringLiteral("The file “%1” could not be created: %2.")
                        .arg(QDir::toNativeSeparators(tmpPath), systemError(errno)));

    // Closes and removes the temporary file and returns false with a sentence. The target has not
    // been touched at this point.
    const auto abandon = [&](const QString& what, int code) {
        ::close(fd);
        ::unlink(tmp.constData());
        return fail(error,
                    QStringLiteral("The file “%1” could not be written (%2: %3). The previous file is unchanged.")
                        .arg(QDir::toNativeSeparators(targetPath), what, systemError(code)));
    };

    const char* data = bytes.data();
    qsizetype left = bytes.size();
    // Short writes advance through the buffer: 10 bytes with a first write of 4 leave 6 for the
    // next call. EINTR retries the same part. A write of 0 counts as EIO, so the loop cannot spin.
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(QStringLiteral("write"), errno);
        }
        if (n == 0)
            return abandon(QStringLiteral("write"), EIO);
        data += n;
        left -= n;
    }
    // The data reaches the disk before the rename can expose it under the target's name.
    if (::fsync(fd) != 0)
        return abandon(QStringLiteral("flush"), errno);
    struct stat info{};
    // Taken while the descriptor is open. If fstat fails, the date is read from the target
    // afterwards instead.
    const bool haveInfo = ::fstat(fd, &info) == 0;
    // close can report a write error that surfaced late, so its failure also abandons the file.
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(tmp.constData());
        return fail(error,
                    QStringLiteral("The file “%1” could not be written (close: %2). The previous file is unchanged.")
                        .arg(QDir::toNativeSeparators(targetPath), systemError(code)));
    }
    // The rename replaces the target in one step only because both paths are in one folder. On
    // failure, only the temporary file is removed.
    if (::rename(tmp.constData(), target.constData()) != 0) {
        const int code = errno;
        ::unlink(tmp.constData());
        return fail(error,
                    QStringLiteral("The file “%1” could not be replaced: %2. The previous file is unchanged.")
                        .arg(QDir::toNativeSeparators(targetPath), systemError(code)));
    }
    // Make the rename itself durable.
    const int dirFd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure to open or flush the folder is ignored, because the rename has already happened.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    // The milliseconds are seconds × 1000 plus nanoseconds / 1000000: 5 s and 250000000 ns give
    // 5250.
    if (modified) {
        // The temporary file's own date; renaming keeps it.
        *modified = haveInfo ? QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000
                                                              + info.st_mtim.tv_nsec / 1000000)
                             : QFileInfo(targetPath).lastModified();
    }
    return true;
}

// No modified date is asked for here.
bool SafeFileWriter::write(const QString& targetPath, QByteArrayView bytes, QString* error)
{
    return write(targetPath, targetPath + QStringLiteral(".tmp"), bytes, error);
}
