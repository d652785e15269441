#include "support/XKeys.h"

#include "support/XServer.h"

#include "platform/InputOnceSeen.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QList>
#include <QStyleHints>
#include <QThread>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>
#include <QTest>
#include <QWidget>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <utility>

namespace {

// Inside typeAhead: what is sent waits at the server until Qt reads it.
bool typingAhead = false;
// Under XKeys::AsTyped: nothing waits for a window to take input.
int asTyped = 0;

// The last press sent, so that a click is never taken for the second of a double click with one
// sent before it (a row before, on another server and window, may have clicked the same spot).
struct LastPress
{
    QPoint global;
    unsigned int button = 0;
    QElapsedTimer sent;
};
LastPress lastPress;

// Waits, if need be, until a press of button at global starts a click of its own.
void startNewClick(QPoint global, unsigned int button)
{
    const QStyleHints* hints = QGuiApplication::styleHints();
    if (!lastPress.sent.isValid() || lastPress.button != button
        || (global - lastPress.global).manhattanLength() > hints->mouseDoubleClickDistance())
        return;
    const qint64 left = hints->mouseDoubleClickInterval() + 50 - lastPress.sent.elapsed();
    if (left <= 0)
        return;
    if (typingAhead)
        QThread::msleep(static_cast<unsigned long>(left));
    else
        QTest::qWait(static_cast<int>(left));
}

void notePress(QPoint global, unsigned int button)
{
    lastPress.global = global;
    lastPress.button = button;
    lastPress.sent.start();
}

Display* display()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// Whether window, or the top-level window it stands in, is still in its quiet time: a window of a
// program of ours, this one or another, tells it on its X window (InputOnceSeen).
bool quietOnServer(Display* dpy, Window window)
{
    const Atom quiet = XInternAtom(dpy, "_QUILLORY_QUIET", False);
    for (int up = 0; window != None && up < 8; ++up) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        const bool there = XGetWindowProperty(dpy, window, quiet, 0, 1, False, AnyPropertyType, &type, &format, &count,
                                              &left, &data) == Success && type != None;
        if (data)
            XFree(data);
        if (there)
            return true;
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(dpy, window, &root, &parent, &children, &n))
            return false;
        if (children)
            XFree(children);
        window = parent == root ? None : parent;
    }
    return false;
}

// As a user looks before answering: until no window of this program that opened, nor the one the
// keyboard is in (or target), is in its quiet time.
void waitUntilSeen(Window target = None)
{
    if (typingAhead || asTyped > 0)
        return;
    Display* dpy = display();
    const auto seen = [dpy, target] {
        if (InputOnceSeen::anyWaiting())
            return false;
        Window window = target;
        int revert = 0;
        if (window == None)
            XGetInputFocus(dpy, &window, &revert);
        return window == None || window == PointerRoot || !quietOnServer(dpy, window);
    };
    if (!QTest::qWaitFor(seen, 5000))
        qWarning("A window of the program still took no input after five seconds");
}

void press(Display* dpy, KeySym sym, bool down)
{
    const KeyCode code = XKeysymToKeycode(dpy, sym);
    if (code)
        XTestFakeKeyEvent(dpy, code, down ? True : False, CurrentTime);
}

// A character's key, and whether Shift gives it.
KeySym symOf(QChar c, bool* shift)
{
    *shift = false;
    KeySym sym = NoSymbol;
    switch (c.unicode()) {
    case ' ': sym = XK_space; break;
    case '\n': sym = XK_Return; break;
    case '\t': sym = XK_Tab; break;
    default: sym = c.unicode(); break; // Latin-1 characters are their own key names
    }
    if (Display* dpy = display()) {
        const KeyCode code = XKeysymToKeycode(dpy, sym);
        *shift = code && XkbKeycodeToKeysym(dpy, code, 0, 0) != sym;
    }
    return sym;
}

void sendKey(KeySym sym, bool ctrl, bool shift, bool alt)
{
    Display* dpy = display();
    if (!dpy)
        return;
    waitUntilSeen();
    if (ctrl)
        press(dpy, XK_Control_L, true);
    if (shift)
        press(dpy, XK_Shift_L, true);
    if (alt)
        press(dpy, XK_Alt_L, true);
    press(dpy, sym, true);
    press(dpy, sym, false);
    if (alt)
        press(dpy, XK_Alt_L, false);
    if (shift)
        press(dpy, XK_Shift_L, false);
    if (ctrl)
        press(dpy, XK_Control_L, false);
    XFlush(dpy);
    if (!typingAhead)
        XKeys::settle();
}

KeySym keysymFor(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Backtab: return XK_Tab;
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Space: return XK_space;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_PageUp: return XK_Prior;
    case Qt::Key_PageDown: return XK_Next;
    default:
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return XK_a + (key - Qt::Key_A);
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return XK_0 + (key - Qt::Key_0);
        return NoSymbol;
    }
}

} // namespace

void XKeys::useServer(const XServer& server)
{
    if (server.display().isEmpty())
        return;
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", server.display());
}

bool XKeys::click(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    Display* dpy = display();
    const KeySym sym = keysymFor(key);
    if (!dpy || sym == NoSymbol || !XKeysymToKeycode(dpy, sym))
        return false;
    sendKey(sym, modifiers & Qt::ControlModifier, modifiers & Qt::ShiftModifier, modifiers & Qt::AltModifier);
    return true;
}

bool XKeys::available()
{
    return display() != nullptr;
}

void XKeys::typeAhead(const std::function<void()>& input)
{
    typingAhead = true;
    input();
    typingAhead = false;
    if (Display* dpy = display())
        XSync(dpy, False);
}

XKeys::AsTyped::AsTyped()
{
    ++asTyped;
}

XKeys::AsTyped::~AsTyped()
{
    --asTyped;
}

void XKeys::settle()
{
    if (Display* dpy = display())
        XSync(dpy, False);
    // The server's events come back over the connection: twice round the loop takes them in.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
}

void XKeys::key(const QString& name)
{
    bool ctrl = false, shift = false, alt = false;
    QStringList parts = name.split(QLatin1Char('+'));
    const QString last = parts.takeLast();
    for (const QString& mod : std::as_const(parts)) {
        const QString m = mod.toLower();
        ctrl |= m == QLatin1String("ctrl");
        shift |= m == QLatin1String("shift");
        alt |= m == QLatin1String("alt");
    }
    KeySym sym = last.size() == 1 ? KeySym(last.at(0).unicode()) : XStringToKeysym(last.toLatin1().constData());
    if (last.size() == 1) {
        bool needsShift = false;
        sym = symOf(last.at(0), &needsShift);
        shift |= needsShift;
    }
    sendKey(sym, ctrl, shift, alt);
}

void XKeys::type(const QString& text, int delayMs)
{
    for (const QChar c : text) {
        bool shift = false;
        const KeySym sym = symOf(c, &shift);
        sendKey(sym, false, shift, false);
        if (delayMs > 0)
            QTest::qWait(delayMs);
    }
}

QPoint XKeys::onServer(const QWidget* widget, QPoint pos)
{
    // The test's server has one screen, its corner where Qt's is.
    return (QPointF(widget->mapToGlobal(pos)) * widget->devicePixelRatioF()).toPoint();
}

void XKeys::click(QWidget* widget, QPoint pos, Qt::MouseButton button, int count, Qt::KeyboardModifiers modifiers)
{
    Display* dpy = display();
    if (!dpy || !widget)
        return;
    waitUntilSeen();
    const unsigned int xButton = button == Qt::RightButton ? 3 : button == Qt::MiddleButton ? 2 : 1;
    const QPoint global = XKeys::onServer(widget, pos);
    startNewClick(global, xButton);
    XTestFakeMotionEvent(dpy, -1, global.x(), global.y(), CurrentTime);
    const QList<std::pair<Qt::KeyboardModifier, KeySym>> held = {
        {Qt::ShiftModifier, XK_Shift_L}, {Qt::ControlModifier, XK_Control_L}, {Qt::AltModifier, XK_Alt_L}};
    for (const auto& [modifier, sym] : held)
        if (modifiers & modifier)
            press(dpy, sym, true);
    for (int i = 0; i < count; ++i) {
        XTestFakeButtonEvent(dpy, xButton, True, CurrentTime);
        XTestFakeButtonEvent(dpy, xButton, False, CurrentTime);
    }
    for (const auto& [modifier, sym] : held)
        if (modifiers & modifier)
            press(dpy, sym, false);
    notePress(global, xButton);
    XFlush(dpy);
    if (!typingAhead)
        settle();
}

void XKeys::clickHeld(QWidget* widget, QPoint pos, int holdMs)
{
    Display* dpy = display();
    if (!dpy || !widget)
        return;
    waitUntilSeen();
    const QPoint global = XKeys::onServer(widget, pos);
    startNewClick(global, 1);
    XTestFakeMotionEvent(dpy, -1, global.x(), global.y(), CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    notePress(global, 1);
    XFlush(dpy);
    settle();
    QTest::qWait(holdMs);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XFlush(dpy);
    settle();
}

void XKeys::drag(QWidget* widget, QPoint from, QPoint to, bool stepByStep, int steps)
{
    Display* dpy = display();
    if (!dpy || !widget)
        return;
    waitUntilSeen();
    const QPoint start = XKeys::onServer(widget, from);
    const QPoint end = XKeys::onServer(widget, to);
    startNewClick(start, 1);
    XTestFakeMotionEvent(dpy, -1, start.x(), start.y(), CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    notePress(start, 1);
    steps = std::max(1, steps);
    const auto moveTo = [&](int step) {
        const QPoint at = start + (end - start) * step / steps;
        XTestFakeMotionEvent(dpy, -1, at.x(), at.y(), CurrentTime);
        XFlush(dpy);
    };
    if (!stepByStep || typingAhead) {
        for (int step = 1; step <= steps; ++step)
            moveTo(step);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        XFlush(dpy);
        if (!typingAhead)
            settle();
        return;
    }
    // Once the drag begins, its own event loop runs until the release: a timer, which runs in that
    // loop too, sends the steps and, the pointer held still at the end for 180 ms, the release.
    int step = 0;
    int held = 0; // ticks at the end, the pointer still: the place under it has answered the drag
    bool released = false;
    QTimer steps30ms;
    QObject::connect(&steps30ms, &QTimer::timeout, [&] {
        if (step < steps) {
            moveTo(++step);
            return;
        }
        if (++held < 6)
            return;
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        XFlush(dpy);
        released = true;
        steps30ms.stop();
    });
    steps30ms.start(30);
    static_cast<void>(QTest::qWaitFor([&released] { return released; }, 5000));
    settle();
}

namespace {

// A window-manager protocol message (WM_PROTOCOLS) to one of the program's windows.
void sendProtocol(Display* dpy, Window window, const char* protocol, long stamp)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(dpy, protocol, False));
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = long(window);
    XSendEvent(dpy, window, False, NoEventMask, &event);
}

// See XKeys::answersPing(): sent on the connection dpy, after what was sent on it before.
bool answersPing(Display* dpy, Window window, int timeoutMs)
{
    Display* watch = XOpenDisplay(nullptr); // the answer goes to the root window
    if (!watch)
        return false;
    XSelectInput(watch, DefaultRootWindow(watch), StructureNotifyMask);
    XSync(watch, False);
    static long stamp = 0;
    const long mine = ++stamp;
    const Atom ping = XInternAtom(watch, "_NET_WM_PING", False);
    sendProtocol(dpy, window, "_NET_WM_PING", mine);
    XFlush(dpy);
    const bool answered = QTest::qWaitFor(
        [&] {
            bool found = false;
            while (!found && XPending(watch)) {
                XEvent event;
                XNextEvent(watch, &event);
                found = event.type == ClientMessage && Atom(event.xclient.data.l[0]) == ping
                        && event.xclient.data.l[1] == mine && Window(event.xclient.data.l[2]) == window;
            }
            return found;
        },
        timeoutMs);
    XCloseDisplay(watch);
    return answered;
}

} // namespace

void XKeys::closeWindow(QWidget* window)
{
    Display* dpy = display();
    if (!dpy || !window)
        return;
    const Window id = Window(window->window()->winId());
    sendProtocol(dpy, id, "WM_DELETE_WINDOW", CurrentTime);
    // Handled before this returns, as a key is (a window a dialog blocks takes no close event).
    if (!::answersPing(dpy, id, 20000))
        qWarning("The window did not answer a ping after its close box");
    settle();
}

void XKeys::focusWindow(QWidget* window)
{
    Display* dpy = display();
    if (!dpy || !window)
        return;
    const Window id = Window(window->window()->winId());
    XRaiseWindow(dpy, id);
    XSetInputFocus(dpy, id, RevertToParent, CurrentTime);
    XFlush(dpy);
    settle();
}

bool XKeys::activate(QWidget* window)
{
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    window->activateWindow();
    focusWindow(window);
    return QTest::qWaitForWindowActive(window);
}

bool XKeys::answersPing(WId window, int timeoutMs)
{
    Display* dpy = display();
    return dpy && window && ::answersPing(dpy, Window(window), timeoutMs);
}

void XKeys::focusForeign(WId window)
{
    Display* dpy = display();
    if (!dpy || !window)
        return;
    waitUntilSeen(Window(window));
    XRaiseWindow(dpy, Window(window));
    XSetInputFocus(dpy, Window(window), RevertToParent, CurrentTime);
    XFlush(dpy);
    if (!answersPing(window))
        qWarning("The other program's window did not answer a ping after it was given the keyboard");
}

void XKeys::clickForeign(WId window, QPoint pos)
{
    Display* dpy = display();
    if (!dpy || !window)
        return;
    waitUntilSeen(Window(window));
    int x = 0;
    int y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(dpy, Window(window), DefaultRootWindow(dpy), pos.x(), pos.y(), &x, &y, &child))
        return;
    startNewClick(QPoint(x, y), 1);
    XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    notePress(QPoint(x, y), 1);
    XFlush(dpy);
    if (!answersPing(window))
        qWarning("The other program's window did not answer a ping after a click");
}

void XKeys::closeForeign(WId window)
{
    Display* dpy = display();
    if (!dpy || !window)
        return;
    sendProtocol(dpy, Window(window), "WM_DELETE_WINDOW", CurrentTime);
    XFlush(dpy);
}
