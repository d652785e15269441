#include "platform/SingleInstance.h"

#include "platform/FileReader.h"
#include "platform/FileStamp.h"
#include "platform/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
const QByteArray kShowRequest = QByteArrayLiteral("show\n");
// A lock file holds three short lines; a larger file is none.
constexpr qint64 kLockFileLimit = 1 << 20;

QString noLockMade(const QString& folder, const QString& cause)
{
    return QStringLiteral("Quillory could not start: the lock file that keeps a second copy from opening the library "
                          "could not be made in the folder “%1” (%2).")
        .arg(QDir::toNativeSeparators(folder), cause);
}

QString unusableLock(const QString& path, const QString& why)
{
    return QStringLiteral("Quillory could not start: the lock file that keeps a second copy from opening the library, "
                          "“%1”, cannot be used: %2. Once it is moved away, Quillory can start.")
        .arg(QDir::toNativeSeparators(path), why);
}

// The running copy, as its lock file names it: " (process 4711)", or nothing when it cannot be read.
QString holderOf(const QString& lockPath)
{
    QFile file;
    QString why;
    FileStamp opened;
    if (FileReader::open(lockPath, kLockFileLimit, &file, &why, &opened) != FileReader::Result::Read)
        return {};
    bool ok = false;
    const qint64 pid = file.readLine(32).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? QStringLiteral(" (process %1)").arg(pid) : QString();
}

bool sameFile(const FileStamp& a, const FileStamp& b)
{
    return a.exists() && b.exists() && a.device == b.device && a.inode == b.inode;
}

QString defaultFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}
} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent)
    , m_folder(folder.isEmpty() ? defaultFolder() : folder)
{
}

SingleInstance::~SingleInstance()
{
    if (m_lockFd < 0)
        return;
    // Removed only while it is still ours: never another's that took a lock thought stale.
    if (sameFile(FileStamp::ofDescriptor(m_lockFd), FileStamp::of(lockFilePath())))
        QFile::remove(lockFilePath());
    ::close(m_lockFd);
}

QString SingleInstance::lockFilePath() const
{
    return QDir(m_folder).filePath(QStringLiteral("quillory.lock"));
}

QString SingleInstance::serverPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("quillory.socket"));
}

bool SingleInstance::start()
{
    m_failure.clear();
    (void)PrivateFiles::makeFolder(m_folder); // a folder that cannot be made fails the lock below
    const QByteArray name = QFile::encodeName(lockFilePath());
    // Made only where nothing is: whatever is in the way is looked at, never opened as a lock. A
    // stale lock taken over leaves the way free; a start racing this one may take it first.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            m_failure = noLockMade(m_folder, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        if (fd < 0) {
            if (lookAtLock() != Found::Gone)
                return false;
            continue;
        }
        // Locked while it is still the file at the path: a start that found it before it was
        // locked may have taken it for stale.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            continue;
        }
        if (!sameFile(FileStamp::ofDescriptor(fd), FileStamp::of(lockFilePath()))) {
            ::close(fd);
            continue;
        }
        return holdLock(fd);
    }
    return false;
}

SingleInstance::Found SingleInstance::lookAtLock()
{
    const QString path = lockFilePath();
    QFile file;
    QString why;
    FileStamp opened;
    switch (FileReader::open(path, kLockFileLimit, &file, &why, &opened)) {
    case FileReader::Result::Read:
        break;
    case FileReader::Result::Missing:
        // Gone since it was in the way, or a link to nothing, which stays in the way.
        if (QFileInfo(path).isSymLink()) {
            m_failure = unusableLock(path, FileReader::notRegularFile());
            return Found::Unusable;
        }
        return Found::Gone;
    case FileReader::Result::NotRead:
        m_failure = unusableLock(path, why);
        return Found::Unusable;
    }
    // A running copy holds its lock file locked; a copy that cannot lock files still answers.
    if (::flock(file.handle(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return Found::Held;
    if (answers(1000))
        return Found::Held;
    // Stale: removed while it is the file looked at (for a link to one, the link goes).
    if (sameFile(FileStamp::of(path), opened))
        QFile::remove(path);
    return Found::Gone;
}

bool SingleInstance::holdLock(int fd)
{
    // What QLockFile writes, so that a copy of an earlier version finds this one running.
    const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
                              + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n'
                              + QSysInfo::machineHostName().toUtf8() + '\n';
    errno = ENOSPC; // what a short write means
    if (::write(fd, holder.constData(), size_t(holder.size())) != holder.size()) {
        m_failure = noLockMade(m_folder, QString::fromLocal8Bit(std::strerror(errno)));
        ::unlink(QFile::encodeName(lockFilePath()).constData());
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(serverPath()); // a socket file left by a crash
    if (!m_server->listen(serverPath()))
        qWarning("Cannot listen for later starts: %s", qPrintable(m_server->errorString()));
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

bool SingleInstance::answers(int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(serverPath());
    return socket.waitForConnected(timeoutMs);
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Only the one request is known; anything longer is not ours.
            if (socket->bytesAvailable() > 64) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine();
            socket->write(QByteArrayLiteral("ok\n"));
            socket->flush();
            if (line == kShowRequest)
                emit activationRequested();
        });
    }
}

bool SingleInstance::activateRunning(int timeoutMs)
{
    // Runs before the event loop of a start that is about to end; a short blocking wait is fine.
    m_failure.clear();
    const QString running = QStringLiteral("Quillory could not start: another copy%1 holds the lock that keeps a "
                                           "second copy from opening the library, ")
                                .arg(holderOf(lockFilePath()));
    QLocalSocket socket;
    socket.connectToServer(serverPath());
    if (!socket.waitForConnected(timeoutMs)) {
        m_failure = running + QStringLiteral("but it cannot be reached through “%1” (%2). Once that copy has ended, "
                                             "Quillory can start.")
                                  .arg(QDir::toNativeSeparators(serverPath()), socket.errorString());
        return false;
    }
    socket.write(kShowRequest);
    if (socket.waitForBytesWritten(timeoutMs) && socket.waitForReadyRead(timeoutMs) &&
        socket.readLine() == QByteArrayLiteral("ok\n"))
        return true;
    m_failure = running + QStringLiteral("but it did not answer the request to show its window within %1 seconds: "
                                         "it may be stopped or not responding. Once it answers or has ended, "
                                         "Quillory can start.")
                              .arg(timeoutMs / 1000.0);
    return false;
}
