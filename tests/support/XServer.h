#pragma once

#include <QByteArray>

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
