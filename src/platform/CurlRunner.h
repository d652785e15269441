#pragma once

#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

// Runs libcurl transfers away from the GUI thread, one after another, on a thread this object
// owns. What a transfer reports and how it ended come back by queued signals, so they arrive on
// the runner's own thread, and only for the current transfer: one that was cancelled or replaced
// reports nothing more. A cancel wakes libcurl's wait at once, and its progress callback reads the
// cancel flag, so the transfer stops within a moment; deleting the runner (and so its owner)
// during a transfer cancels it and waits only for that moment.
class CurlRunner : public QObject
{
    Q_OBJECT

    struct Shared;
    class Worker;

public:
    // The worker thread's side of one transfer, handed to the job.
    class Transfer
    {
    public:
        // Runs the easy handle (void* stands for CURL*) to its end: libcurl's result code, or
        // CURLE_ABORTED_BY_CALLBACK when the transfer was cancelled meanwhile.
        int perform(void* easy);
        // A line for reported(); lines arrive in the order they were reported.
        void report(const QString& line);
        bool cancelled() const;

    private:
        friend class CurlRunner;
        Transfer(QObject* worker, quint64 serial, Shared* shared);
        QObject* m_worker;
        quint64 m_serial;
        Shared* m_shared;
    };

    struct Outcome
    {
        int code = 0;   // libcurl's result code; 0 is success
        QString detail; // what the job adds (libcurl's error buffer, the server's last reply...)
    };
    // Runs on the worker thread: everything it needs is captured by value.
    using Job = std::function<Outcome(Transfer&)>;

    explicit CurlRunner(QObject* parent = nullptr);
    ~CurlRunner() override;

    // Starts job; a transfer still going is cancelled first and reports nothing more.
    void start(Job job);
    // Cancels the current transfer; it reports nothing more.
    void cancel();
    bool isBusy() const { return m_current != 0; }

    // False when text holds a CR, LF or NUL. libcurl puts a user name or an address into a
    // command line as it stands, so a server would take what follows a line break as a command of
    // its own, and a NUL cuts the value short.
    static bool fitsOneCommandLine(const QString& text);

signals:
    void reported(const QString& line);
    void finished(int code, const QString& detail);

private:
    QThread m_thread;
    Worker* m_worker;
    std::shared_ptr<Shared> m_shared;
    quint64 m_lastSerial = 0;
    quint64 m_current = 0; // the transfer whose results count; 0 when none
};
