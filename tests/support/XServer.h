#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <sys/types.h>

// A private X server (Xvfb) for the length of a test: windows and the program under test meet a
// real window system, on one screen of the given size. display() is empty when Xvfb is missing or
// did not start.
class XServer
{
public:
    explicit XServer(QSize screen = QSize(1280, 1024));
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    QByteArray display() const { return m_display; } // ":N"

private:
    pid_t m_pid = 0;
    QByteArray m_display;
};

// A window manager (icewm, openbox) on the X server of DISPLAY for as long as this lives, so that
// the program's windows meet one as a user's do: it frames them and decides which of them gets the
// keys (icewm's defaults give them to a new dialog of the window that has them). running() is
// false when the program is missing or took no charge of the screen.
class WindowManager
{
public:
    explicit WindowManager(const QString& program);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool running() const { return m_running; }

private:
    pid_t m_pid = 0;
    bool m_running = false;
};
