#include "support/XServer.h"

#include <QStandardPaths>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

XServer::XServer()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    int ready[2];
    if (xvfb.isEmpty() || pipe(ready) != 0)
        return;
    const QByteArray program = xvfb.toLocal8Bit();
    const QByteArray fd = QByteArray::number(ready[1]);
    const char* argv[] = {
        program.constData(), "-displayfd", fd.constData(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr};
    if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        m_pid = 0;
    close(ready[1]);
    // The server writes its display number once it takes connections.
    QByteArray number;
    char c = 0;
    while (m_pid && read(ready[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ready[0]);
    if (!number.isEmpty())
        m_display = ':' + number;
}

XServer::~XServer()
{
    if (m_pid) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}
