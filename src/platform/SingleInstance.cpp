#include "platform/SingleInstance.h"

#include "platform/PrivateFiles.h"
#include "platform/SafeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
const QByteArray kShowRequest = QByteArrayLiteral("show\n");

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
    , m_lock(lockFilePath())
{
}

SingleInstance::~SingleInstance() = default;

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
    const bool folder = PrivateFiles::makeFolder(m_folder);
    // A lock left by a copy that died is taken over by QLockFile itself.
    m_lock.setStaleLockTime(0);
    if (!m_lock.tryLock(0)) {
        if (!folder || m_lock.error() != QLockFile::LockFailedError)
            m_failure = whyNoLock();
        return false;
    }
    PrivateFiles::restrict(lockFilePath());
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(serverPath()); // a socket file left by a crash
    if (!m_server->listen(serverPath()))
        qWarning("Cannot listen for later starts: %s", qPrintable(m_server->errorString()));
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

QString SingleInstance::whyNoLock() const
{
    // QLockFile keeps the system's reason to itself; a small file written there brings it out.
    const QString probePath = QDir(m_folder).filePath(QStringLiteral("quillory.probe"));
    SafeFileWriter probe(probePath);
    const bool written = probe.writeAll(QByteArray(256, '\n'));
    if (written)
        QFile::remove(probePath);
    return QStringLiteral("Quillory could not start: the lock file that keeps a second copy from opening the library "
                          "could not be made in the folder “%1” (%2).")
        .arg(QDir::toNativeSeparators(m_folder), written ? QStringLiteral("the lock was refused") : probe.cause());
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
    QLocalSocket socket;
    socket.connectToServer(serverPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kShowRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    return socket.waitForReadyRead(timeoutMs) && socket.readLine() == QByteArrayLiteral("ok\n");
}
