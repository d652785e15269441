#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// A private X server (Xvfb) for the length of a test: windows and the program under test meet a
// real window system. display() is empty when Xvfb is missing or did not start.
class XServer
{
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    QByteArray display() const { return m_display; } // ":N"

private:
    pid_t m_pid = 0;
    QByteArray m_display;
};

// A window manager (icewm, openbox) on the X server named by DISPLAY for as long as it lives.
// running() once it manages windows; false when the program is missing or did not take over.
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
