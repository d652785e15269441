#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// Keeps one copy of the program running per user: the first start holds a lock file and listens
// on a local socket; a later start finds the lock taken, asks the running copy to show its
// window, and ends. Two copies would otherwise autosave over each other's library.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // folder: where the lock file and the socket live; empty means the user's runtime folder.
    explicit SingleInstance(const QString& folder = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when no other copy runs: this one then holds the lock and listens for later starts.
    // False when another copy holds the lock, or when none could be taken (failure() says why).
    bool start();
    // Why the last start took no lock although no other copy holds it (the runtime folder is
    // full, read-only or not a folder); empty when another copy runs or the start succeeded.
    QString failure() const { return m_failure; }
    // Asks the running copy to show its window; false when it did not take the request.
    bool activateRunning(int timeoutMs = 2000);

    QString lockFilePath() const;
    QString serverPath() const;

Q_SIGNALS:
    // A later start asked for the running window.
    void activationRequested();

private:
    void acceptConnection();
    QString whyNoLock() const;

    QString m_folder;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
    QString m_failure;
};
