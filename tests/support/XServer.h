#pragma once

#include "support/ChildProcess.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <memory>

// A private X server (Xvfb) for the length of a test: windows and the program under test meet a
// real window system, on one screen of the given size. display() is empty when Xvfb is missing or
// did not start; failed() tells the second from the first.
class XServer
{
public:
    explicit XServer(QSize screen = QSize(1280, 1024));
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    QByteArray display() const { return m_display; } // ":N"
    // Xvfb is there but gave no display in time.
    bool failed() const { return m_failed; }

private:
    ChildProcess m_server;
    QByteArray m_display;
    bool m_failed = false;
};

// A window manager (icewm, openbox) on the X server of DISPLAY for as long as this lives, so that
// the program's windows meet one as a user's do: it frames them and decides which of them gets the
// keys (icewm's defaults give them to a new dialog of the window that has them). running() is
// false when the program is missing or took no charge of the screen.
//
// It has taken charge once it has framed and shown a window of the harness's own, so the test's
// first window never meets a manager still starting. A window of the program that the manager
// left unmapped (a manager loses a map request now and then) is asked for once more.
class WindowManager
{
public:
    explicit WindowManager(const QString& program);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool running() const { return m_running; }
    // Waits until the manager has done what was asked of it so far (mapped a window, given it
    // the keyboard or not): it has framed and shown a window mapped after all of that. False
    // when it had not within timeoutMs.
    bool settle(int timeoutMs = 20000);
    // While on, the manager runs only a moment now and then, as on a machine busy with other work:
    // what it does for a new window comes in pieces, with the program's own work between them.
    void slowDown(bool on);

private:
    class Watch;
    class Slowing;

    ChildProcess m_manager;
    bool m_running = false;
    std::unique_ptr<Watch> m_watch;
    std::unique_ptr<Slowing> m_slowing;
};
