#include "platform/FileReader.h"

#include "platform/FileStamp.h"
#include "platform/LargeBuffer.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Result = FileReader::Result;

Result refused(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return Result::NotRead;
}

Result failed(QString* why)
{
    const int error = errno;
    if (why)
        *why = QString::fromLocal8Bit(std::strerror(error));
    return error == ENOENT ? Result::Missing : Result::NotRead;
}

// Opens the file into *file when read would read it; *opened is the file opened.
Result openChecked(const QString& path, qint64 maxSize, QFile* file, FileStamp* opened, QString* why)
{
    // Looked at before it is opened, since opening a device may do something of its own.
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    if (name.isEmpty()) {
        errno = ENOENT;
        return failed(why);
    }
    if (::stat(name.constData(), &info) != 0)
        return failed(why);
    if (!S_ISREG(info.st_mode))
        return refused(why, FileReader::notRegularFile());
    if (info.st_size > maxSize)
        return refused(why, FileReader::largerThan(maxSize));
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failed(why);
    file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle);
    *opened = FileStamp::ofDescriptor(fd);
    if (!opened->exists())
        return refused(why, FileReader::notRegularFile());
    if (opened->size > maxSize)
        return refused(why, FileReader::largerThan(maxSize));
    return Result::Read;
}

// A regular file whose size is given as 0 may still hold bytes: the kernel's /proc files, some
// FUSE file systems. It is read to its end in pieces, never more than one byte past the limit.
// Empty, with *error set, when reading failed or the file is larger than the limit.
QByteArray readToEnd(QFile& file, qint64 maxSize, QString* error)
{
    constexpr qint64 Piece = 64 * 1024;
    QByteArray bytes;
    qint64 n = 0;
    do {
        const qsizetype done = bytes.size();
        const qint64 room = qMin(Piece, maxSize + 1 - done);
        bytes.resize(done + qsizetype(room));
        n = file.read(bytes.data() + done, room);
        if (n < 0) {
            *error = file.errorString();
            return QByteArray();
        }
        bytes.truncate(done + qsizetype(n));
        if (bytes.size() > maxSize) {
            *error = FileReader::largerThan(maxSize);
            return QByteArray();
        }
    } while (n > 0);
    return bytes;
}

} // namespace

FileReader::Result
FileReader::read(const QString& path, qint64 maxSize, QByteArray* bytes, QString* why, FileStamp* stamp)
{
    bytes->clear();
    QFile file;
    FileStamp opened;
    const Result result = openChecked(path, maxSize, &file, &opened, why);
    if (result != Result::Read)
        return result;
    QString error;
    // Never more than the size seen once open: a file that grows meanwhile stays within the limit.
    if (opened.size > 0)
        *bytes = LargeBuffer::readAll(file, &error);
    else
        *bytes = readToEnd(file, maxSize, &error);
    if (!error.isEmpty())
        return refused(why, error);
    if (stamp)
        *stamp = opened;
    return Result::Read;
}

FileReader::Result FileReader::check(const QString& path, qint64 maxSize, QString* why)
{
    QFile file;
    return open(path, maxSize, &file, why);
}

FileReader::Result FileReader::open(const QString& path, qint64 maxSize, QFile* file, QString* why, FileStamp* opened)
{
    FileStamp stamp;
    const Result result = openChecked(path, maxSize, file, &stamp, why);
    if (result != Result::Read)
        file->close();
    else if (opened)
        *opened = stamp;
    return result;
}

QString FileReader::notRegularFile()
{
    return QStringLiteral("it is not a regular file");
}

QString FileReader::largerThan(qint64 maxSize)
{
    return QStringLiteral("it is larger than %1 MB").arg(maxSize >> 20);
}
