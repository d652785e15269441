#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// Keeps one copy of the program running per user: the first start holds a lock file and listens
// on a local socket; a later start finds the lock taken, asks the running copy to show its
// window, and ends. Two copies would otherwise autosave over each other's library.
// The lock file is made anew, never opened where something is in its way. The copy that made it
// keeps it locked (flock) for as long as it runs, so a lock file that no copy holds and none
// answers for is stale (left by a copy that died, even before it wrote a word) and is taken
// over; one that is no regular file is left as it is, and the start is refused with its name.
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
    // full, read-only or not a folder; something that is no lock file is in the lock's place), or
    // why the copy that holds it did not take the request to show its window; empty when another
    // copy runs or the start succeeded, and after a request it took.
    QString failure() const { return m_failure; }
    // Asks the running copy to show its window; false (failure() says why) when it cannot be
    // reached or did not answer in time (stopped, hung).
    bool activateRunning(int timeoutMs = 2000);

    QString lockFilePath() const;
    QString serverPath() const;

Q_SIGNALS:
    // A later start asked for the running window.
    void activationRequested();

private:
    enum class Found
    {
        Gone,    // nothing in the way any more: the lock may be made
        Held,    // a running copy holds it
        Unusable // it can be no lock file (m_failure says why)
    };
    Found lookAtLock();
    bool holdLock(int fd);
    bool answers(int timeoutMs) const;
    void acceptConnection();

    QString m_folder;
    int m_lockFd = -1;
    std::unique_ptr<QLocalServer> m_server;
    QString m_failure;
};
