#include "support/XServer.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

XServer::XServer(QSize screen)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    int ready[2];
    if (xvfb.isEmpty() || pipe(ready) != 0)
        return;
    const QByteArray program = xvfb.toLocal8Bit();
    const QByteArray fd = QByteArray::number(ready[1]);
    const QByteArray size = QByteArray::number(screen.width()) + 'x' + QByteArray::number(screen.height()) + "x24";
    const char* argv[] = {
        program.constData(), "-displayfd", fd.constData(), "-screen", "0", size.constData(), "-nolisten", "tcp", nullptr};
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

namespace {

// A window manager names itself on the root window once it has taken charge (it may hold the
// screen's manager selection well before that).
bool managed(Display* dpy)
{
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &left, &data)
                           == Success
                       && count == 1;
    if (data)
        XFree(data);
    return found;
}

} // namespace

WindowManager::WindowManager(const QString& program)
{
    const QString path = QStandardPaths::findExecutable(program);
    Display* dpy = XOpenDisplay(nullptr);
    if (path.isEmpty() || !dpy) {
        if (dpy)
            XCloseDisplay(dpy);
        return;
    }
    // One left behind by an earlier manager on this server would answer before this one took over.
    XDeleteProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False));
    XSync(dpy, False);
    const QByteArray file = path.toLocal8Bit();
    // Not tied to a session manager the test may have around it.
    const char* argv[] = {file.constData(), program == QLatin1String("openbox") ? "--sm-disable" : nullptr, nullptr};
    if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        m_pid = 0;
    // The program's own windows go on being served meanwhile: the manager frames them as it starts.
    QDeadlineTimer deadline(15000);
    while (m_pid && !(m_running = managed(dpy)) && !deadline.hasExpired())
        QTest::qWait(50);
    XCloseDisplay(dpy);
}

WindowManager::~WindowManager()
{
    if (m_pid) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}
