/*
 * Every request opens a Connection of its own to the server named by DISPLAY and sends it one
 * thing: a client message, a property change or a geometry request. The Connection's destructor
 * syncs before closing, so each request has been handled by the time the function returns. Client
 * messages go to the root window through askWindowManager. The frame queries climb from the window
 * to the root's child that holds it and read that window's geometry. Each function gives false, or
 * an empty rect, when no display opens.
 */
#include "support/XWindowRequests.h"

#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <initializer_list>
#include <vector>

namespace {

// A connection of its own, closed once the server has taken the request.
class Connection
{
public:
    // XOpenDisplay with no name uses DISPLAY and gives null when the server cannot be reached;
    // callers check display() before using it.
    Connection()
        : m_display(XOpenDisplay(nullptr))
    {}
    ~Connection()
    {
        if (m_display) {
            // XSync waits until the server has handled every request sent on this connection, so a
            // test that looks right after the call sees the effect.
            XSync(m_display, False);
            XCloseDisplay(m_display);
        }
    }
    // Copying is refused: two copies would close one display twice.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* display() const { return m_display; }

private:
    Display* m_display;
};

// A message about the window to the window manager, as the root window's clients send it.
void askWindowManager(Display* display, WId window, const char* type, std::initializer_list<long> data)
{
    // Zeroed, so the data slots the caller leaves out go out as 0.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    // data.l has five slots; the callers here fill four and two of them.
    int i = 0;
    for (long value : data)
        event.xclient.data.l[i++] = value;
    // The message goes to the root window, not the client, with the substructure masks, because
    // that is where a window manager listens for such requests; propagate is False.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

} // namespace

bool XWindowRequests::askState(const QWidget* window, const QByteArrayList& states, bool on)
{
    Connection x;
    // A _NET_WM_STATE message holds two states at most, in data.l[1] and data.l[2]; an empty list
    // asks nothing and gives false.
    if (!x.display() || states.isEmpty() || states.size() > 2)
        return false;
    // With states {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} and on true,
    // the data is {1, vert atom, horz atom, 2}; with one state the third slot is 0.
    askWindowManager(x.display(), window->winId(), "_NET_WM_STATE",
                     {on ? 1 : 0, // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
                      long(XInternAtom(x.display(), states.at(0).constData(), False)),
                      states.size() > 1 ? long(XInternAtom(x.display(), states.at(1).constData(), False)) : 0,
                      2}); // from a pager: what the user asked for
    return true;
}

bool XWindowRequests::activate(const QWidget* window)
{
    return activate(window->winId());
}

bool XWindowRequests::activate(WId window)
{
    Connection x;
    if (!x.display())
        return false;
    // Source 2 marks a pager's request; CurrentTime stands for the timestamp.
    askWindowManager(x.display(), window, "_NET_ACTIVE_WINDOW", {2 /* from a pager */, CurrentTime});
    return true;
}

bool XWindowRequests::tellState(const QWidget* window, const QByteArrayList& states)
{
    Connection x;
    if (!x.display())
        return false;
    // With no states the vector is empty, and PropModeReplace writes a property of length zero.
    std::vector<Atom> atoms;
    for (const QByteArray& state : states)
        atoms.push_back(XInternAtom(x.display(), state.constData(), False));
    // Emptied, never deleted: a client reads a deleted list as no news.
    XChangeProperty(x.display(), Window(window->winId()), XInternAtom(x.display(), "_NET_WM_STATE", False), XA_ATOM,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
    return true;
}

bool XWindowRequests::resize(const QWidget* window, QSize size)
{
    Connection x;
    // A zero or negative size is refused, since an X window cannot be resized to nothing.
    if (!x.display() || size.isEmpty())
        return false;
    // The server counts its own pixels: on a scaled screen more than the window's.
    const QSize pixels = size * window->devicePixelRatioF();
    XResizeWindow(x.display(), Window(window->winId()), unsigned(pixels.width()), unsigned(pixels.height()));
    return true;
}

bool XWindowRequests::tellTaskbarButton(WId window, QRect button)
{
    Connection x;
    if (!x.display())
        return false;
    // The values are longs because Xlib takes format-32 property data as long values.
    const long place[4] = {button.x(), button.y(), button.width(), button.height()};
    XChangeProperty(x.display(), Window(window), XInternAtom(x.display(), "_NET_WM_ICON_GEOMETRY", False), XA_CARDINAL,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(place), 4);
    return true;
}

bool XWindowRequests::move(WId window, QPoint place)
{
    Connection x;
    if (!x.display())
        return false;
    XMoveWindow(x.display(), Window(window), place.x(), place.y());
    return true;
}

QRect XWindowRequests::frameOnServer(const QWidget* window)
{
    const QRect pixels = framePixelsOnServer(window);
    const qreal scale = window->devicePixelRatioF();
    // Pixels (300,150) 900x600 at a scale of 1.5 come back as (200,100) 600x400.
    return QRect(pixels.topLeft() / scale, pixels.size() / scale);
}

QRect XWindowRequests::framePixelsOnServer(const QWidget* window)
{
    return framePixelsOnServer(window->winId());
}

QRect XWindowRequests::framePixelsOnServer(WId window)
{
    Connection x;
    if (!x.display())
        return QRect();
    // The frame is the window's ancestor whose parent is the root.
    Window frame = Window(window);
    // A window whose parent is the root is its own frame; a zero parent, which only the root has,
    // also ends the climb.
    for (;;) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        // A failed query, for example on a window the server does not know, gives an empty rect.
        if (!XQueryTree(x.display(), frame, &root, &parent, &children, &count))
            return QRect();
        if (children)
            XFree(children);
        if (parent == root || !parent)
            break;
        frame = parent;
    }
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x.display(), frame, &attributes))
        return QRect();
    const int border = attributes.border_width;
    // The width and height from XGetWindowAttributes leave out the border, so it is added on both
    // sides: an 800x600 window with a border of 1 gives 802x602.
    return QRect(attributes.x, attributes.y, attributes.width + 2 * border, attributes.height + 2 * border);
}

bool XWindowRequests::tellWorkArea(QRect area)
{
    Connection x;
    if (!x.display())
        return false;
    const Atom workArea = XInternAtom(x.display(), "_NET_WORKAREA", False);
    const Window root = DefaultRootWindow(x.display());
    // An empty rect deletes the property instead of writing one.
    if (area.isEmpty()) {
        XDeleteProperty(x.display(), root, workArea);
        return true;
    }
    // One x, y, width, height quadruple, which is one desktop's area.
    const long values[] = {area.x(), area.y(), area.width(), area.height()};
    XChangeProperty(x.display(),
                    root,
                    workArea,
                    XA_CARDINAL,
                    32,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values),
                    4);
    return true;
}
