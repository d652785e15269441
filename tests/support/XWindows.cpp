/*
 * Reads the program's windows as the X server has them, on the program's own Xlib connection,
 * which Qt's X11 native interface provides. Each query first syncs, so any request Qt has queued
 * is handled before the answer. topOf climbs from a window to the root's child that holds it,
 * which is its frame under a window manager. shownWhere and shownAnywhere search viewable windows
 * from the top level down for one a predicate accepts. Stacking compares positions among the
 * root's children, and the focus queries compare the focus window's top with a widget's.
 */
#include "support/XWindows.h"

#include "support/XKeys.h"
#include "support/XServer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <functional>
#include <optional>

namespace {

Display* display()
{
    // There is no display when there is no application object or Qt is not running on X11.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* dpy = x11 ? x11->display() : nullptr;
    if (dpy)
        XSync(dpy, False); // what the program asked of the server is done
    return dpy;
}

struct Tree
{
    Window parent = 0;
    QList<Window> children; // bottom first
};

// The window's place in the server's tree; nothing when the server knows no such window.
std::optional<Tree> treeOf(Display* dpy, Window window)
{
    Window root = 0;
    Tree tree;
    Window* children = nullptr;
    unsigned int count = 0;
    // A failed query gives nothing rather than an empty tree.
    if (!XQueryTree(dpy, window, &root, &tree.parent, &children, &count))
        return std::nullopt;
    for (unsigned int i = 0; i < count; ++i)
        tree.children.append(children[i]);
    if (children)
        XFree(children);
    return tree;
}

// The root's child that holds window: the window itself, or the frame a window manager put it in.
// Zero when the server knows no such window.
Window topOf(Display* dpy, Window window)
{
    const Window root = DefaultRootWindow(dpy);
    // The climb stops after 16 levels and gives 0. For the root itself the parent is 0, so the
    // loop ends and gives 0.
    for (int depth = 0; window && depth < 16; ++depth) {
        const std::optional<Tree> tree = treeOf(dpy, window);
        if (!tree)
            return 0;
        if (tree->parent == root)
            return window;
        window = tree->parent;
    }
    return 0;
}

// The first window on screen, at window or below it, that is the one sought (0 when there is
// none); a window manager's frame holds its client one or two levels down.
Window shownWhere(Display* dpy, Window window, const std::function<bool(Window)>& sought, int depth = 1)
{
    XWindowAttributes attributes{};
    // An unviewable window is skipped together with everything under it, since nothing below it
    // can be viewable.
    if (!XGetWindowAttributes(dpy, window, &attributes) || attributes.map_state != IsViewable)
        return 0;
    if (sought(window))
        return window;
    // depth starts at 1 for a root child, so the search covers three levels: frame, client, and
    // one wrapper between them.
    if (depth >= 3)
        return 0;
    const std::optional<Tree> tree = treeOf(dpy, window);
    // Children are tried bottom first, and the first match is returned.
    for (Window child : tree ? tree->children : QList<Window>())
        if (const Window found = shownWhere(dpy, child, sought, depth + 1))
            return found;
    return 0;
}

// The same among all the top-level windows, bottom first.
Window shownAnywhere(Display* dpy, const std::function<bool(Window)>& sought)
{
    const std::optional<Tree> root = treeOf(dpy, DefaultRootWindow(dpy));
    for (Window child : root ? root->children : QList<Window>())
        if (const Window found = shownWhere(dpy, child, sought))
            return found;
    return 0;
}

} // namespace

bool XWindows::isAbove(const QWidget* upper, const QWidget* lower)
{
    Display* dpy = display();
    if (!dpy || !upper || !lower)
        return false;
    const std::optional<Tree> root = treeOf(dpy, DefaultRootWindow(dpy));
    if (!root)
        return false;
    const qsizetype up = root->children.indexOf(topOf(dpy, Window(upper->winId())));
    const qsizetype down = root->children.indexOf(topOf(dpy, Window(lower->winId())));
    // The list is bottom first, so a larger index stands higher: index 5 is above index 2. A
    // window whose top is not among the root's children gives -1 and false.
    return up >= 0 && down >= 0 && up > down;
}

bool XWindows::isViewable(const QWidget* window)
{
    Display* dpy = display();
    // Created is checked first because winId() would create a native window for a widget that has
    // none.
    if (!dpy || !window || !window->testAttribute(Qt::WA_WState_Created))
        return false;
    XWindowAttributes attributes{};
    return XGetWindowAttributes(dpy, Window(window->winId()), &attributes) && attributes.map_state == IsViewable;
}

bool XWindows::showsWhole(const QWidget* widget)
{
    if (!widget || !widget->isVisible())
        return false;
    const QWidget* window = widget->window();
    if (!isViewable(window))
        return false;
    Display* dpy = display();
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(dpy, Window(window->winId()), &attributes))
        return false;
    int x = 0;
    int y = 0;
    Window child = 0;
    // Gives the window's origin in root coordinates; the child result is not used.
    if (!XTranslateCoordinates(dpy, Window(window->winId()), DefaultRootWindow(dpy), 0, 0, &x, &y, &child))
        return false;
    // In the server's pixels: at a scale Qt's corner of the window, rounded to its own larger
    // pixels, may stand a pixel off the server's.
    const qreal scale = window->devicePixelRatioF();
    const QPoint corner = XKeys::onServer(window, QPoint(0, 0));
    // The corners must match exactly at scale 1. Otherwise, Qt's (301,200) against the server's
    // (300,201) is a distance of 2 and still passes.
    if ((corner - QPoint(x, y)).manhattanLength() > (scale == 1 ? 0 : 2))
        return false;
    const QPointF at = widget->mapTo(window, QPoint(0, 0));
    // Each end is scaled and rounded on its own. A widget at (10,20), 100x30, at 1.5 gives from
    // (15,30) and to (165,75), so place is 150x45 and must lie inside the window's server size.
    const QPoint from = (at * scale).toPoint();
    const QPoint to = ((at + QPointF(widget->width(), widget->height())) * scale).toPoint();
    const QRect place(from, QSize(to.x() - from.x(), to.y() - from.y()));
    return QRect(0, 0, attributes.width, attributes.height).contains(place);
}

bool XWindows::shown(const QString& title)
{
    return find(title) != 0;
}

WId XWindows::boxOver(WId window)
{
    Display* dpy = display();
    if (!dpy || !window)
        return 0;
    // Gives the first viewable window, bottom first, whose WM_TRANSIENT_FOR names window.
    return WId(shownAnywhere(dpy, [dpy, window](Window candidate) {
        Window over = 0;
        return XGetTransientForHint(dpy, candidate, &over) && over == Window(window);
    }));
}

WId XWindows::find(const QString& title)
{
    Display* dpy = display();
    if (!dpy)
        return 0;
    const QByteArray name = title.toUtf8();
    return WId(shownAnywhere(dpy, [dpy, &name](Window candidate) {
        char* fetched = nullptr;
        if (!XFetchName(dpy, candidate, &fetched) || !fetched)
            return false;
        // The WM_NAME read from the server is compared byte for byte with the UTF-8 title.
        const bool same = name == fetched;
        XFree(fetched);
        return same;
    }));
}

bool XWindows::hasInputFocus(WId window)
{
    Display* dpy = display();
    if (!dpy || !window)
        return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    // None and PointerRoot mean that no single window holds the focus.
    if (focus == None || focus == PointerRoot)
        return false;
    const Window top = topOf(dpy, Window(window));
    // The focus may be the window itself or any window under the same top, such as its frame.
    // Requiring a nonzero top keeps two unknown windows, both giving 0, from matching.
    return focus == Window(window) || (top && topOf(dpy, focus) == top);
}

QWidget* XWindows::withInputFocus()
{
    Display* dpy = display();
    if (!dpy)
        return nullptr;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    if (focus == None || focus == PointerRoot)
        return nullptr;
    const Window top = topOf(dpy, focus);
    // Gives the first created, visible top-level whose window is the focus or shares its top.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->testAttribute(Qt::WA_WState_Created) && window->isVisible()
            && (Window(window->winId()) == focus || topOf(dpy, Window(window->winId())) == top))
            return window;
    return nullptr;
}

bool XWindows::keysGoTo(const QWidget* field)
{
    // Qt's focus, Qt's active window and the server's focus must all agree on the field's window.
    return field && field->hasFocus() && field->window()->isActiveWindow() && withInputFocus() == field->window();
}

bool XWindows::keysStayWith(const QWidget* field, WindowManager* manager)
{
    if (!keysGoTo(field))
        return false;
    // The result of settle is not used: the check below runs after the manager and XKeys::settle
    // have had their time either way, so focus lost meanwhile gives false.
    if (manager)
        manager->settle(5000);
    XKeys::settle();
    return keysGoTo(field);
}
