#include "support/XKeys.h"

#include "support/XServer.h"

#include <QList>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

KeySym keysymFor(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Tab:
        return XK_Tab;
    case Qt::Key_Escape:
        return XK_Escape;
    case Qt::Key_Return:
        return XK_Return;
    case Qt::Key_Space:
        return XK_space;
    case Qt::Key_Home:
        return XK_Home;
    case Qt::Key_End:
        return XK_End;
    case Qt::Key_Up:
        return XK_Up;
    case Qt::Key_Down:
        return XK_Down;
    case Qt::Key_Left:
        return XK_Left;
    case Qt::Key_Right:
        return XK_Right;
    case Qt::Key_PageUp:
        return XK_Prior;
    case Qt::Key_PageDown:
        return XK_Next;
    default:
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return XK_a + (key - Qt::Key_A);
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return XK_0 + (key - Qt::Key_0);
        return NoSymbol;
    }
}

} // namespace

XKeys::XKeys(const QByteArray& display)
{
    Display* d = XOpenDisplay(display.constData());
    int event = 0, error = 0, major = 0, minor = 0;
    if (d && !XTestQueryExtension(d, &event, &error, &major, &minor)) {
        XCloseDisplay(d);
        d = nullptr;
    }
    m_display = d;
}

std::unique_ptr<XKeys> XKeys::onServer(const XServer& server)
{
    if (server.display().isEmpty())
        return nullptr;
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", server.display());
    return std::make_unique<XKeys>(server.display());
}

XKeys::~XKeys()
{
    if (m_display)
        XCloseDisplay(static_cast<Display*>(m_display));
}

bool XKeys::click(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    auto* d = static_cast<Display*>(m_display);
    const KeySym sym = keysymFor(key);
    if (!d || sym == NoSymbol)
        return false;
    QList<KeyCode> held;
    if (modifiers & Qt::ControlModifier)
        held << XKeysymToKeycode(d, XK_Control_L);
    if (modifiers & Qt::ShiftModifier)
        held << XKeysymToKeycode(d, XK_Shift_L);
    if (modifiers & Qt::AltModifier)
        held << XKeysymToKeycode(d, XK_Alt_L);
    for (KeyCode code : held)
        XTestFakeKeyEvent(d, code, True, CurrentTime);
    const KeyCode code = XKeysymToKeycode(d, sym);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    for (auto it = held.crbegin(); it != held.crend(); ++it)
        XTestFakeKeyEvent(d, *it, False, CurrentTime);
    XSync(d, False);
    return code != 0;
}
