/*
 * Opens a second X connection, apart from the program under test, and maps a plain window on it;
 * every later call works on that one connection and window. Each focus call ends with XSync, so
 * its requests have reached the server before the test looks again. Key presses, selected when the
 * window is made, wait in the connection's queue until typed() drains them into m_typed, which
 * only ever grows.
 */
#include "support/OtherXClient.h"

#include <QDeadlineTimer>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Maps the window and waits until it is on screen (a manager maps it later, on a busy machine a
// good while later): false when it was not within 20 s.
bool mapAndWait(Display* display, Window window)
{
    // Raised so it ends up on top; the XSync sends the map request before the polling starts.
    XMapRaised(display, window);
    XSync(display, False);
    const QDeadlineTimer deadline(20000);
    XWindowAttributes attributes{};
    // Polls every 10 ms, about 2000 times in 20 s at most; the loop also stops when the attributes
    // cannot be read, and only a viewable state counts as mapped.
    while (XGetWindowAttributes(display, window, &attributes) && attributes.map_state != IsViewable
           && !deadline.hasExpired())
        QThread::msleep(10);
    return attributes.map_state == IsViewable;
}

} // namespace

OtherXClient::OtherXClient(const QRect& place)
{
    m_display = XOpenDisplay(nullptr);
    // Without a display m_window stays 0, so isOpen() is false and every focus call returns at
    // once.
    if (!m_display)
        return;
    const int screen = DefaultScreen(m_display);
    const Window window = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), place.x(), place.y(),
                                              unsigned(place.width()), unsigned(place.height()), 1,
                                              BlackPixel(m_display, screen), WhitePixel(m_display, screen));
    // KeyPressMask is what lets readEvents() see the keys the server gives this window.
    XSelectInput(m_display, window, KeyPressMask | FocusChangeMask | StructureNotifyMask);
    XStoreName(m_display, window, "terminal");
    // The keyboard can be given to a window only once it is on screen.
    if (mapAndWait(m_display, window))
        m_window = window;
}

OtherXClient::~OtherXClient()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void OtherXClient::takeFocus()
{
    if (!m_window)
        return;
    // A manager is asked as a pager asks it, which it always follows; without one the server is told.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_window;
    event.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    // Sent to the root with the substructure masks, which is where a window manager listens; with
    // none running nobody receives it, so the direct focus request below runs in both cases.
    XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XRaiseWindow(m_display, m_window);
    XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
    XSync(m_display, False);
}

void OtherXClient::movePointerIn()
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_display, m_window, &attributes);
    XWarpPointer(m_display, None, m_window, 0, 0, 0, 0, attributes.width / 2, attributes.height / 2);
}

void OtherXClient::takeKeyboardUnderThePointer()
{
    if (!m_window)
        return;
    movePointerIn();
    // With a PointerRoot focus the server sends keys to the window under the pointer, which
    // movePointerIn() has just placed in the middle of this window.
    XSetInputFocus(m_display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(m_display, False);
}

void OtherXClient::closeABoxWithTheKeyboard()
{
    if (!m_window)
        return;
    movePointerIn();
    const int screen = DefaultScreen(m_display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_display, m_window, &attributes);
    // Beside the window, so that the pointer stays in the window.
    const Window box = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), attributes.x + attributes.width + 20,
                                           attributes.y, 120, 60, 1, BlackPixel(m_display, screen),
                                           WhitePixel(m_display, screen));
    XSetTransientForHint(m_display, box, m_window);
    // The box must be viewable before it can be given the input focus.
    mapAndWait(m_display, box);
    // RevertToParent: once the box is destroyed, the focus falls back to its parent, the root
    // window, and keys then go to the window under the pointer.
    XSetInputFocus(m_display, box, RevertToParent, CurrentTime);
    XSync(m_display, False);
    XDestroyWindow(m_display, box);
    XSync(m_display, False);
}

bool OtherXClient::hasFocus()
{
    if (!m_window)
        return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    // A PointerRoot or root focus is not this window, so the keyboard-follows-pointer states read
    // false here.
    return focus == m_window;
}

QString OtherXClient::typed()
{
    readEvents();
    return m_typed;
}

void OtherXClient::readEvents()
{
    if (!m_display)
        return;
    // XSync first, so every key the server has already sent is in the queue before XPending counts
    // it.
    XSync(m_display, False);
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type != KeyPress)
            continue;
        char text[16] = {};
        KeySym sym = NoSymbol;
        // One byte less than the buffer, so the text stays terminated; a key with no text gives a
        // length of 0.
        const int length = XLookupString(&event.xkey, text, sizeof text - 1, &sym, nullptr);
        for (int i = 0; i < length; ++i)
            m_typed += text[i] == '\r' ? QLatin1Char('\n') : QLatin1Char(text[i]);
    }
}
