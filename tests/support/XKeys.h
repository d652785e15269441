#pragma once

#include <QByteArray>
#include <Qt>

#include <memory>

class XServer;

// Keys pressed as a user presses them: through the X server's XTest extension, so they reach the
// program the way a keyboard's do (the window system, the active window, Qt's shortcuts and the
// focus chain). The program must run on that X server (QT_QPA_PLATFORM=xcb on XServer's display).
class XKeys
{
public:
    explicit XKeys(const QByteArray& display);
    // For a test program's main, before the application is made: points it at the server
    // (QT_QPA_PLATFORM=xcb, DISPLAY) and gives the keys typed there; null when the server did not
    // start.
    static std::unique_ptr<XKeys> onServer(const XServer& server);
    ~XKeys();
    XKeys(const XKeys&) = delete;
    XKeys& operator=(const XKeys&) = delete;

    // False when the display could not be opened or has no XTest.
    bool isValid() const { return m_display != nullptr; }
    // Presses and releases key with the modifiers held (Ctrl, Shift, Alt); false for a key this
    // helper has no X name for.
    bool click(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

private:
    void* m_display = nullptr; // Display*
};
