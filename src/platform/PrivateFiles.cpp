/*
 * Wraps POSIX calls for owner-only storage. makeFolder creates missing folders at mode 0700, and
 * restrict sets files to owner read and write. The copies read the source through FileReader and
 * write it through SafeFileWriter with owner-only rights, refusing or replacing an existing
 * target. The checks report whether a name is occupied, whether a folder grants write and search
 * rights, and whether it accepts a given number of bytes now.
 */
#include "platform/PrivateFiles.h"

#include "platform/FileReader.h"
#include "platform/SafeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

bool PrivateFiles::makeFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    // Walks up to the nearest existing ancestor and collects the missing folders outermost first:
    // for /a/b/c with only /a present, it collects /a/b and then /a/b/c. At the root a path is its
    // own parent, which stops the loop.
    while (!QFileInfo(existing).exists()) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            break;
        missing.prepend(existing);
        existing = parent;
    }
    // mkdir applies the umask, which only ever takes bits away from 0700.
    for (const QString& folder : missing)
        if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0 && errno != EEXIST)
            return false;
    // The result depends on what is at path now, so a file already there gives false.
    return QFileInfo(path).isDir();
}

bool PrivateFiles::nameTaken(const QString& path)
{
    struct stat entry{};
    // lstat does not follow a final link, so a link that leads nowhere still counts as taken.
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0;
}

bool PrivateFiles::restrict(QFileDevice& file)
{
    return file.setPermissions(FileMode);
}

bool PrivateFiles::restrict(const QString& path)
{
    return QFile::setPermissions(path, FileMode);
}

namespace {

bool copyThrough(const QString& source,
                 const QString& target,
                 qint64 maxSize,
                 QString* error,
                 SafeFileWriter::Existing existing)
{
    QByteArray bytes;
    QString why;
    if (FileReader::read(source, maxSize, &bytes, &why) != FileReader::Result::Read) {
        if (error)
            *error = why;
        return false;
    }
    // Made beside the target and given its name only when whole, so no one ever reads part of a copy.
    SafeFileWriter out(target, SafeFileWriter::Rights::OwnerOnly, existing);
    if (out.writeAll(bytes))
        return true;
    if (error)
        *error = out.cause();
    return false;
}

} // namespace

bool PrivateFiles::copy(const QString& source, const QString& target, qint64 maxSize, QString* error)
{
    return copyThrough(source, target, maxSize, error, SafeFileWriter::Existing::Refuse);
}

bool PrivateFiles::copyOver(const QString& source, const QString& target, qint64 maxSize, QString* error)
{
    return copyThrough(source, target, maxSize, error, SafeFileWriter::Existing::Replace);
}

bool PrivateFiles::takesBytes(const QString& path, qint64 bytes)
{
    QByteArray name = QFile::encodeName(QDir(path).filePath(QStringLiteral(".quillory-probe-XXXXXX")));
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    const QByteArray block(4096, '\0');
    bool written = true;
    // Zeros go out in blocks of 4096 bytes: 10000 bytes are written as 4096, 4096 and 1808. Any
    // short write ends the loop.
    for (qint64 left = bytes; written && left > 0; left -= block.size()) {
        const size_t chunk = size_t(qMin<qint64>(left, block.size()));
        ssize_t n;
        do
            n = ::write(fd, block.constData(), chunk);
        while (n < 0 && errno == EINTR);
        written = n == ssize_t(chunk);
    }
    // fsync can report a full disk that buffered writes did not; the probe is then closed and
    // removed whatever the result.
    written = ::fsync(fd) == 0 && written;
    ::close(fd);
    ::unlink(name.constData());
    return written;
}

bool PrivateFiles::canWriteIn(const QString& path)
{
    // The effective rights, as the kernel grants them to this process (a user's, or root's without
    // its override of permissions): not the mode bits read alone.
    return !path.isEmpty() && QFileInfo(path).isDir()
           && ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}
