#include "support/XWindows.h"

#include <QGuiApplication>
#include <QString>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>

namespace {

Display* display()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// The root's child that holds window: the window itself, or the frame a window manager put it in.
// Zero when the server knows no such window.
Window topOf(Display* dpy, Window window)
{
    const Window root = DefaultRootWindow(dpy);
    for (int depth = 0; window && depth < 16; ++depth) {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy, window, &rootReturn, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == root)
            return window;
        window = parent;
    }
    return 0;
}

// Where window stands among the root's children, counted from the bottom; -1 when it is not one.
int stackingPlace(Display* dpy, Window window)
{
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &rootReturn, &parent, &children, &count))
        return -1;
    int place = -1;
    for (unsigned int i = 0; i < count; ++i)
        if (children[i] == window)
            place = int(i);
    if (children)
        XFree(children);
    return place;
}

// A window titled title and on screen, at window or below it.
bool shownBelow(Display* dpy, Window window, const QByteArray& title, int depth)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(dpy, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    char* name = nullptr;
    if (XFetchName(dpy, window, &name) && name) {
        const bool same = title == name;
        XFree(name);
        if (same)
            return true;
    }
    if (depth >= 3) // a window manager's frame holds its client one or two levels down
        return false;
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, window, &rootReturn, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = shownBelow(dpy, children[i], title, depth + 1);
    if (children)
        XFree(children);
    return found;
}

} // namespace

bool XWindows::shown(const QString& title)
{
    Display* dpy = display();
    if (!dpy)
        return false;
    XSync(dpy, False);
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &rootReturn, &parent, &children, &count))
        return false;
    const QByteArray name = title.toUtf8();
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = shownBelow(dpy, children[i], name, 1);
    if (children)
        XFree(children);
    return found;
}

bool XWindows::isAbove(const QWidget* upper, const QWidget* lower)
{
    Display* dpy = display();
    if (!dpy || !upper || !lower)
        return false;
    XSync(dpy, False);
    const int up = stackingPlace(dpy, topOf(dpy, Window(upper->winId())));
    const int down = stackingPlace(dpy, topOf(dpy, Window(lower->winId())));
    return up >= 0 && down >= 0 && up > down;
}
