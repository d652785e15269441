#include "platform/SafeFileWriter.h"

#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<int> s_failStep{-1};
std::atomic<int> s_failCode{0};
std::atomic<int> s_failTimes{0};

// The error a test asked for at this step, as often as it asked; 0 when none.
int injectedFailure(SafeFileWriter::Step step)
{
    if (s_failStep != int(step))
        return 0;
    const int code = s_failCode;
    if (--s_failTimes <= 0) {
        s_failStep = -1;
        s_failCode = 0;
    }
    return code;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// Puts from in place of to, refusing when to exists. Where the file system has no such rename,
// a hard link does the same; where it has no links either, a check just before.
int renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOTSUP)
        return errno;
    struct stat info{};
    if (::lstat(to.constData(), &info) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

// The folder part of path as the system finds it, every link and ".." in it resolved; empty
// when the folder is not there.
QString realFolder(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
    char* real = ::realpath(encoded(folder).constData(), nullptr);
    if (!real)
        return QString();
    const QString result = QFile::decodeName(real);
    std::free(real);
    return result;
}

// The file that writing to path changes: path itself, or, where path is a symbolic link, the file
// it points to (a relative one from the link's folder), through a chain of links, whether that
// file is there yet or not. A loop of links is left as it is.
QString followLinks(const QString& path)
{
    QString current = path;
    for (int hops = 0; hops < 40; ++hops) { // as many as the system follows
        QByteArray pointsTo(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(encoded(current).constData(), pointsTo.data(), size_t(pointsTo.size()));
        if (n < 0) {
            if (current == path)
                return path; // no link
            const QString folder = realFolder(current);
            return folder.isEmpty() ? current : folder + QLatin1Char('/') + QFileInfo(current).fileName();
        }
        pointsTo.truncate(n);
        const QString next = QFile::decodeName(pointsTo);
        current = next.startsWith(QLatin1Char('/')) ? next : realFolder(current) + QLatin1Char('/') + next;
    }
    return path;
}

} // namespace

SafeFileWriter::SafeFileWriter(QString targetPath, Rights rights, Existing existing, QString tmpPath)
    : m_target(std::move(targetPath))
    , m_tmp(std::move(tmpPath))
    , m_rights(rights)
    , m_existing(existing)
{}

SafeFileWriter::~SafeFileWriter()
{
    cancel();
}

void SafeFileWriter::setReplaceCheck(std::function<bool(const FileStamp&)> check)
{
    m_check = std::move(check);
}

void SafeFileWriter::lockFolder(const QString& folder)
{
    m_folderFd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0)
        return;
    // Another writer holds it only for one write; one that never lets go (a program stopped in
    // the middle) does not stop this one: after a few seconds it writes unlocked, as it does on a
    // file system without locks.
    for (int tries = 0; tries < 300; ++tries) {
        if (::flock(m_folderFd, LOCK_EX | LOCK_NB) == 0)
            return;
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        ::usleep(10000);
    }
    ::close(m_folderFd);
    m_folderFd = -1;
}

void SafeFileWriter::unlockFolder()
{
    if (m_folderFd >= 0) {
        ::close(m_folderFd); // lets go of the lock
        m_folderFd = -1;
    }
}

void SafeFileWriter::failNextForTests(Step step, int code, int times)
{
    s_failCode = code;
    s_failTimes = times;
    s_failStep = code == 0 ? -1 : int(step);
}

bool SafeFileWriter::open(QString* error)
{
    const auto refuse = [&](const QString& what, int code) {
        fail(what, code);
        if (error)
            *error = message();
        return false;
    };
    if (m_fd >= 0 || !m_cause.isEmpty())
        return m_fd >= 0;
    // A new file goes only where nothing is: a link at its name, even one that leads nowhere, is
    // something there, never followed (it would put the bytes wherever it points). The rename at
    // the commit does not follow one that comes meanwhile either.
    if (m_existing == Existing::Refuse) {
        struct stat entry{};
        if (::lstat(encoded(m_target).constData(), &entry) == 0) {
            if (S_ISLNK(entry.st_mode)) {
                fail(QStringLiteral("exists"), EEXIST);
                const QString pointsTo = QFileInfo(m_target).symLinkTarget();
                m_cause = QStringLiteral("a link to “%1”%2 is in its place, and a new file is never written through "
                                         "a link")
                              .arg(native(pointsTo),
                                   QFileInfo::exists(m_target) ? QString() : QStringLiteral(", which is not there,"));
            }
            return refuse(QStringLiteral("exists"), EEXIST);
        }
    }
    // A file that is replaced may be a link, which is followed and stays a link: the file it
    // points to is written, through a temporary file beside that one, so the rename stays on one
    // file system.
    const QString linked = m_existing == Existing::Replace ? followLinks(m_target) : m_target;
    if (linked != m_target) {
        m_target = linked;
        if (!m_tmp.isEmpty())
            m_tmp = QFileInfo(m_target).absolutePath() + QLatin1Char('/') + QFileInfo(m_tmp).fileName();
    }
    const QString dir = QFileInfo(m_target).absolutePath();
    if (m_check)
        lockFolder(dir);
    struct stat replaced{};
    m_existed = ::stat(encoded(m_target).constData(), &replaced) == 0;
    if (m_existed && m_existing == Existing::Refuse)
        return refuse(QStringLiteral("exists"), EEXIST);
    // Only a regular file is ever replaced: a named pipe, a device or a folder where the file
    // should be (or where its link points) is something else's, and stays as it is.
    if (m_existed && !S_ISREG(replaced.st_mode)) {
        fail(QStringLiteral("not regular"), EINVAL);
        m_cause = QStringLiteral("it is not a regular file");
        if (error)
            *error = message();
        return false;
    }

    // Made owner-only (mkstemp and the mode below), whatever the umask.
    QString tmp = m_tmp;
    if (tmp.isEmpty()) {
        QByteArray pattern =
            encoded(QDir(dir).filePath(QLatin1Char('.') + QFileInfo(m_target).fileName() + QStringLiteral(".XXXXXX")));
        m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        tmp = QFile::decodeName(pattern);
    } else {
        ::unlink(encoded(tmp).constData()); // a leftover of an earlier run would keep its own rights
        m_fd = ::open(encoded(tmp).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    if (m_fd < 0) {
        const int code = errno;
        m_tmp.clear(); // none was made: nothing to remove
        return refuse(QStringLiteral("create"), code);
    }
    m_tmp = tmp;
    const mode_t mode = m_rights == Rights::KeepReplaced && m_existed ? (replaced.st_mode & 0777) : 0600;
    int code = injectedFailure(Step::Rights);
    if (code == 0 && ::fchmod(m_fd, mode) != 0)
        code = errno;
    // A file system that keeps no rights (FAT, and many FUSE mounts: "Function not implemented")
    // refuses them even on the file just made: it is written as that file system makes it.
    if (code != 0 && code != ENOSYS && code != EPERM && code != EOPNOTSUPP && code != ENOTSUP)
        return refuse(QStringLiteral("set rights"), code);
    return true;
}

QString SafeFileWriter::message() const
{
    const QString target = native(m_target);
    if (m_what == QLatin1String("exists") || m_what == QLatin1String("not regular"))
        return QStringLiteral("The file “%1” was not written: %2.").arg(target, m_cause);
    if (m_what == QLatin1String("replace"))
        return QStringLiteral("The file “%1” was not written: another program had just replaced it. The file is "
                              "as that program left it.")
            .arg(target);
    QString text;
    if (m_what == QLatin1String("create"))
        text = QStringLiteral("The file “%1” could not be written: no file could be made in its folder (%2).")
                   .arg(target, m_cause);
    else if (m_what == QLatin1String("rename"))
        text = QStringLiteral("The file “%1” could not be put in place: %2.").arg(target, m_cause);
    else if (m_what == QLatin1String("read"))
        text = QStringLiteral("The file “%1” could not be written: what goes into it could not be read (%2).")
                   .arg(target, m_cause);
    else
        text = QStringLiteral("The file “%1” could not be written (%2: %3).").arg(target, m_what, m_cause);
    if (m_existed)
        text += QStringLiteral(" The previous file is unchanged.");
    return text;
}

bool SafeFileWriter::fail(const QString& what, int code)
{
    if (m_cause.isEmpty()) {
        m_what = what;
        m_cause = systemError(code);
    }
    cancel();
    return false;
}

bool SafeFileWriter::failRead(const QString& why)
{
    const bool first = m_cause.isEmpty();
    fail(QStringLiteral("read"), EIO);
    if (first)
        m_cause = why;
    return false;
}

bool SafeFileWriter::write(QByteArrayView bytes)
{
    if (m_fd < 0)
        return false;
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        if (const int code = injectedFailure(Step::Write))
            return fail(QStringLiteral("write"), code);
        const ssize_t n = ::write(m_fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(QStringLiteral("write"), errno);
        }
        if (n == 0)
            return fail(QStringLiteral("write"), EIO);
        data += n;
        left -= n;
    }
    return true;
}

bool SafeFileWriter::writeFrom(QIODevice& source)
{
    while (m_fd >= 0 && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty())
            return failRead(source.errorString());
        if (!write(chunk))
            return false;
    }
    return m_fd >= 0;
}

bool SafeFileWriter::commit(QString* error, QDateTime* modified)
{
    const auto report = [&] {
        if (error)
            *error = message();
        return false;
    };
    if (m_fd < 0) {
        if (m_cause.isEmpty())
            fail(QStringLiteral("write"), EBADF); // never opened
        return report();
    }

    int code = injectedFailure(Step::Flush);
    if (code || ::fsync(m_fd) != 0) {
        fail(QStringLiteral("flush"), code ? code : errno);
        return report();
    }
    struct stat info{};
    const bool haveInfo = ::fstat(m_fd, &info) == 0;
    code = injectedFailure(Step::Close);
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (code || closed != 0) {
        fail(QStringLiteral("close"), code ? code : errno);
        return report();
    }

    if (m_check && !m_check(FileStamp::of(m_target))) {
        m_refused = true;
        fail(QStringLiteral("replace"), EAGAIN);
        return report();
    }
    const QByteArray tmp = encoded(m_tmp);
    const QByteArray target = encoded(m_target);
    code = m_existing == Existing::Refuse ? renameNoReplace(tmp, target)
                                          : (::rename(tmp.constData(), target.constData()) == 0 ? 0 : errno);
    if (code != 0) {
        fail(code == EEXIST ? QStringLiteral("exists") : QStringLiteral("rename"), code);
        return report();
    }
    m_tmp.clear();
    if (haveInfo)
        m_written = FileStamp::fromStat(info);
    // Make the rename itself durable.
    const int dirFd = ::open(encoded(QFileInfo(m_target).absolutePath()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    if (modified) {
        // The temporary file's own date; renaming keeps it.
        *modified = haveInfo ? QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000
                                                              + info.st_mtim.tv_nsec / 1000000)
                             : QFileInfo(m_target).lastModified();
    }
    unlockFolder();
    return true;
}

void SafeFileWriter::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tmp.isEmpty()) {
        ::unlink(encoded(m_tmp).constData());
        m_tmp.clear();
    }
    unlockFolder();
}

bool SafeFileWriter::writeAll(QByteArrayView bytes, QString* error)
{
    if (open(error))
        write(bytes); // a failure here is told by the commit
    return commit(error);
}

bool SafeFileWriter::writeAll(QIODevice& source, QString* error)
{
    if (open(error))
        writeFrom(source);
    return commit(error);
}

bool SafeFileWriter::write(const QString& targetPath,
                           const QString& tmpPath,
                           QByteArrayView bytes,
                           QString* error,
                           QDateTime* modified)
{
    const QString dir = QFileInfo(targetPath).absolutePath();
    if (!PrivateFiles::makeFolder(dir)) {
        if (error)
            *error = QStringLiteral("The folder “%1” could not be created.").arg(native(dir));
        return false;
    }
    SafeFileWriter file(targetPath, Rights::OwnerOnly, Existing::Replace, tmpPath);
    if (!file.open(error))
        return false;
    file.write(bytes); // a failure here is told by the commit
    return file.commit(error, modified);
}

bool SafeFileWriter::write(const QString& targetPath, QByteArrayView bytes, QString* error)
{
    return write(targetPath, targetPath + QStringLiteral(".tmp"), bytes, error);
}

bool SafeFileWriter::writeFile(const QString& targetPath,
                               QByteArrayView bytes,
                               QString* error,
                               Rights rights,
                               Existing existing)
{
    return SafeFileWriter(targetPath, rights, existing).writeAll(bytes, error);
}
