#include "platform/ShellCommand.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

ShellCommand::ShellCommand(QObject* parent)
    : QObject(parent)
{
    // The windows that own the runners outlive the application's loop, so their destructors come
    // too late (or never): a program still running at the quit would run on alone.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ShellCommand::close);
}

ShellCommand::~ShellCommand()
{
    close();
}

void ShellCommand::execute(const QString& program, const QStringList& arguments)
{
    close();
    ++m_run;
    m_output.clear();
    m_exitCode = -1;

    auto* process = new QProcess(this);
    m_process = process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, &QProcess::readyRead, this, [this, process] {
        if (process == m_process)
            collect();
    });
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
        if (process == m_process)
            finishRun(process, status == QProcess::NormalExit ? code : -1);
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && process == m_process)
            finishRun(process, -1);
    });

    process->start(program, arguments);
    if (m_mode == Synchronous) {
        if (process->waitForStarted(-1) && !process->waitForFinished(m_timeout) && process == m_process)
            close();
    }
}

void ShellCommand::collect()
{
    keep(m_process->readAll());
}

void ShellCommand::keep(const QByteArray& bytes)
{
    const qsizetype room = MaxOutputBytes - m_output.size();
    if (room > 0)
        m_output += bytes.left(room);
}

void ShellCommand::finishRun(QProcess* process, int exitCode)
{
    keep(process->readAll());
    m_exitCode = exitCode;
    m_process = nullptr;
    process->disconnect(this);
    process->deleteLater();
    // Always from the event loop, so a caller that arms a time-out right after execute() is
    // answered after it, even when the program could not start at all.
    if (m_mode == Asynchronous)
        QTimer::singleShot(0, this, [this, run = m_run] {
            if (run == m_run)
                emit completed();
        });
}

void ShellCommand::close()
{
    ++m_run; // drops a completion that is queued but not yet delivered
    QProcess* process = m_process;
    if (!process)
        return;
    m_process = nullptr; // a closed run reports nothing, not even the finished() that kill() raises
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(1000);
    }
    keep(process->readAll());
    m_exitCode = -1;
    process->deleteLater();
}

bool ShellCommand::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

QString ShellCommand::result() const
{
    QByteArray all = m_output;
    if (m_process && all.size() < MaxOutputBytes)
        all += m_process->peek(qMin(m_process->bytesAvailable(), MaxOutputBytes - all.size()));
    return QString::fromUtf8(all);
}
