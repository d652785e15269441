#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

// Runs one outside program with an argument list, never through a shell, so nothing in an
// argument is expanded or split. Mode 0 runs it to its end before execute() returns; mode 2 runs
// it in the background and emits completed() when it has ended. close() ends a run early, and a
// closed run never emits completed(); the application's quit closes every run, so nothing it
// started runs on after it. The output of both channels is read as one text, in the C locale so
// that it does not depend on the machine's language.
class ShellCommand : public QObject
{
    Q_OBJECT

public:
    enum Mode
    {
        Synchronous = 0,
        Asynchronous = 2
    };

    explicit ShellCommand(QObject* parent = nullptr);
    ~ShellCommand() override;

    int mode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode == Asynchronous ? Asynchronous : Synchronous; }
    // Longest wait of a synchronous run in milliseconds; a run past it is ended. -1 waits for ever.
    int timeout() const { return m_timeout; }
    void setTimeout(int milliseconds) { m_timeout = milliseconds; }

    // Starts program with arguments. A run still going is closed first (it reports nothing).
    // A program that cannot be started completes at once with no output and exit code -1.
    void execute(const QString& program, const QStringList& arguments);
    void close();

    bool isRunning() const;
    // Output past this many bytes is read and dropped: a program that never stops talking must
    // not fill the memory, nor a window with its text.
    static constexpr qsizetype MaxOutputBytes = 1024 * 1024;

    // The whole output of the last run (so far, while it runs), at most MaxOutputBytes of it.
    QString result() const;
    // The exit code of the last run; -1 when it could not start, crashed or was closed.
    int exitCode() const { return m_exitCode; }

signals:
    void completed();

private:
    void collect();
    void keep(const QByteArray& bytes);
    void finishRun(QProcess* process, int exitCode);

    int m_mode = Synchronous;
    int m_timeout = -1;
    QProcess* m_process = nullptr;
    QByteArray m_output;
    int m_exitCode = -1;
    quint64 m_run = 0;
};
