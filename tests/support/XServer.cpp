#include "support/XServer.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHash>
#include <QList>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

// How long Xvfb, and then a window manager, get to start on a busy machine.
constexpr int StartMs = 30000;

} // namespace

XServer::XServer(QSize screen)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    int ready[2];
    if (xvfb.isEmpty() || pipe(ready) != 0)
        return;
    fcntl(ready[0], F_SETFD, FD_CLOEXEC);
    const QByteArray size = QByteArray::number(screen.width()) + 'x' + QByteArray::number(screen.height()) + "x24";
    m_server.start(xvfb.toLocal8Bit(),
                   {"-displayfd", QByteArray::number(ready[1]), "-screen", "0", size, "-nolisten", "tcp"});
    close(ready[1]);
    // The server writes its display number once it takes connections.
    QByteArray number;
    bool complete = false;
    const QDeadlineTimer deadline(StartMs);
    while (!complete && m_server.running() && !deadline.hasExpired()) {
        pollfd readable{ready[0], POLLIN, 0};
        const int n = poll(&readable, 1, 100);
        if (n < 0 && errno != EINTR)
            break;
        char c = 0;
        if (n <= 0)
            continue;
        if (read(ready[0], &c, 1) != 1)
            break; // the server ended
        if (c == '\n')
            complete = true;
        else
            number += c;
    }
    close(ready[0]);
    if (complete && !number.isEmpty()) {
        m_display = ':' + number;
        return;
    }
    qWarning("Xvfb gave no display within %d ms", StartMs);
    m_server.stop();
    m_failed = true;
}

XServer::~XServer() = default;

namespace {

int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// Xlib's errors (a window gone meanwhile) are an answer here, not the end of the test program.
class QuietErrors
{
public:
    explicit QuietErrors(Display* dpy)
        : m_dpy(dpy)
    {
        XSync(m_dpy, False);
        m_before = XSetErrorHandler(ignoreErrors);
    }
    ~QuietErrors()
    {
        XSync(m_dpy, False);
        XSetErrorHandler(m_before);
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    Display* m_dpy;
    XErrorHandler m_before;
};

Atom atom(Display* dpy, const char* name)
{
    return XInternAtom(dpy, name, False);
}

// A window manager names itself on the root window once it has taken the root's map requests
// (it may hold the screen's manager selection well before that).
bool named(Display* dpy)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(dpy, DefaultRootWindow(dpy), atom(dpy, "_NET_SUPPORTING_WM_CHECK"), 0, 1,
                                          False, XA_WINDOW, &type, &format, &count, &left, &data)
                           == Success
                       && count == 1;
    if (data)
        XFree(data);
    return found;
}

// Whether the window manager has the window (WM_STATE normal or iconic).
bool heldByTheManager(Display* dpy, Window window)
{
    const Atom wmState = atom(dpy, "WM_STATE");
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    long state = WithdrawnState;
    if (XGetWindowProperty(dpy, window, wmState, 0, 1, False, wmState, &type, &format, &count, &left, &data)
            == Success
        && data && count == 1 && format == 32)
        state = reinterpret_cast<long*>(data)[0];
    if (data)
        XFree(data);
    return state == NormalState || state == IconicState;
}

// A window of the harness's own, mapped to see the window manager at work: the manager handles
// map requests in turn, so once it has framed and shown this one it has dealt with every request
// made before it. One pixel in the screen's corner, without a frame, never given the keyboard nor
// listed in a task bar, so that it changes nothing a test looks at.
class Probe
{
public:
    explicit Probe(Display* dpy)
        : m_dpy(dpy)
    {
        const int screen = DefaultScreen(dpy);
        const int x = DisplayWidth(dpy, screen) - 1;
        const int y = DisplayHeight(dpy, screen) - 1;
        XSetWindowAttributes attributes{};
        m_window = XCreateWindow(dpy, RootWindow(dpy, screen), x, y, 1, 1, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, 0, &attributes);
        XStoreName(dpy, m_window, "window manager check");
        XSizeHints place{};
        place.flags = USPosition | USSize;
        place.x = x;
        place.y = y;
        place.width = place.height = 1;
        XSetWMNormalHints(dpy, m_window, &place);
        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = False;
        XSetWMHints(dpy, m_window, &hints);
        const long userTime = 0; // not to be given the keyboard when it shows
        XChangeProperty(dpy, m_window, atom(dpy, "_NET_WM_USER_TIME"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&userTime), 1);
        const long noDecorations[5] = {2, 0, 0, 0, 0}; // Motif's hints: decorations given, none
        XChangeProperty(dpy, m_window, atom(dpy, "_MOTIF_WM_HINTS"), atom(dpy, "_MOTIF_WM_HINTS"), 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(noDecorations), 5);
        const Atom states[2] = {atom(dpy, "_NET_WM_STATE_SKIP_TASKBAR"), atom(dpy, "_NET_WM_STATE_SKIP_PAGER")};
        XChangeProperty(dpy, m_window, atom(dpy, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(states), 2);
        mapAgain();
    }
    ~Probe()
    {
        XDestroyWindow(m_dpy, m_window);
        XFlush(m_dpy);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // Framed (no longer a child of the root) and shown.
    bool shown() const
    {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(m_dpy, m_window, &attributes) || attributes.map_state != IsViewable)
            return false;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        const bool framed = XQueryTree(m_dpy, m_window, &root, &parent, &children, &count) && parent != root;
        if (children)
            XFree(children);
        return framed;
    }
    void mapAgain()
    {
        XMapWindow(m_dpy, m_window);
        XFlush(m_dpy);
    }

private:
    Display* m_dpy;
    Window m_window = 0;
};

} // namespace

// The harness's own connection to the server, for asking the window manager and for watching the
// program's windows: a window the program shows that stays unmapped, without the manager holding
// it, is asked for again once the manager has dealt with a later window of the harness's (so it
// had the request, and lost it, rather than not come to it yet).
class WindowManager::Watch
{
public:
    Watch()
        : m_dpy(XOpenDisplay(nullptr))
    {
        m_timer.setInterval(250);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    ~Watch()
    {
        m_timer.stop();
        m_probe.reset();
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    bool connected() const { return m_dpy != nullptr; }
    void start() { m_timer.start(); }
    // A name left behind by an earlier manager on this server would answer before this one took over.
    void forgetEarlierManager()
    {
        XDeleteProperty(m_dpy, DefaultRootWindow(m_dpy), atom(m_dpy, "_NET_SUPPORTING_WM_CHECK"));
        XSync(m_dpy, False);
    }
    bool managerNamed() { return named(m_dpy); }
    // A window mapped now is framed and shown within timeoutMs. A manager just started may lose
    // the first map request it gets: it is asked again now and then.
    bool probeShown(int timeoutMs)
    {
        Probe probe(m_dpy);
        QDeadlineTimer again(2000);
        return QTest::qWaitFor(
            [&] {
                if (probe.shown())
                    return true;
                if (again.hasExpired()) {
                    probe.mapAgain();
                    again.setRemainingTime(2000);
                }
                return false;
            },
            timeoutMs);
    }

private:
    // Unmapped, and the window manager does not hold it.
    bool lost(Window window)
    {
        const QuietErrors quiet(m_dpy);
        XWindowAttributes attributes{};
        return XGetWindowAttributes(m_dpy, window, &attributes) && !attributes.override_redirect
               && attributes.map_state == IsUnmapped && !heldByTheManager(m_dpy, window);
    }

    void tick()
    {
        if (m_probe) {
            if (m_probe->shown()) {
                const QuietErrors quiet(m_dpy);
                for (const Window window : std::as_const(m_asked))
                    if (lost(window)) {
                        qWarning("The window manager left window 0x%lx unmapped: mapped again", window);
                        XMapWindow(m_dpy, window);
                    }
            } else if (!m_probeDeadline.hasExpired()) {
                return;
            }
            m_probe.reset();
            m_asked.clear();
            return;
        }
        // Windows the program shows that have not come up: the ones unmapped for a while are
        // looked at again once the manager has framed a probe mapped after them.
        QHash<Window, QDeadlineTimer> unmapped;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (!window->handle() || !window->isVisible() || window->isExposed())
                continue;
            const Window id = Window(window->winId());
            if (lost(id))
                unmapped.insert(id, m_unmappedSince.value(id, QDeadlineTimer(UnmappedMs)));
        }
        m_unmappedSince = unmapped;
        for (auto it = m_unmappedSince.begin(); it != m_unmappedSince.end(); ++it)
            if (it->hasExpired()) {
                m_asked << it.key();
                *it = QDeadlineTimer(UnmappedMs);
            }
        if (!m_asked.isEmpty()) {
            m_probe = std::make_unique<Probe>(m_dpy);
            m_probeDeadline.setRemainingTime(10000);
        }
    }

    static constexpr int UnmappedMs = 1000;

    Display* m_dpy;
    QTimer m_timer;
    QHash<Window, QDeadlineTimer> m_unmappedSince;
    QList<Window> m_asked;
    std::unique_ptr<Probe> m_probe;
    QDeadlineTimer m_probeDeadline;
};

// Stops the manager for a while, lets it run a moment, and so on, until it is dismissed; it runs
// on as before then.
class WindowManager::Slowing
{
public:
    explicit Slowing(pid_t pid)
        : m_thread([this, pid] {
            using namespace std::chrono_literals;
            std::unique_lock lock(m_mutex);
            while (!m_dismissed) {
                ::kill(pid, SIGSTOP);
                m_wake.wait_for(lock, 60ms, [this] { return m_dismissed; });
                ::kill(pid, SIGCONT);
                m_wake.wait_for(lock, 2ms, [this] { return m_dismissed; });
            }
        })
    {}
    ~Slowing()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_dismissed = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    Slowing(const Slowing&) = delete;
    Slowing& operator=(const Slowing&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_dismissed = false;
    std::thread m_thread;
};

void WindowManager::slowDown(bool on)
{
    if (!on)
        m_slowing.reset();
    else if (m_running && !m_slowing)
        m_slowing = std::make_unique<Slowing>(m_manager.pid());
}

WindowManager::WindowManager(const QString& program)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return;
    m_watch = std::make_unique<Watch>();
    if (!m_watch->connected()) {
        m_watch.reset();
        return;
    }
    m_watch->forgetEarlierManager();
    // Not tied to a session manager the test may have around it.
    const QList<QByteArray> arguments =
        program == QLatin1String("openbox") ? QList<QByteArray>{"--sm-disable"} : QList<QByteArray>{};
    if (m_manager.start(path.toLocal8Bit(), arguments)) {
        // The program's own windows go on being served meanwhile.
        const QDeadlineTimer deadline(StartMs);
        const bool named =
            QTest::qWaitFor([this] { return m_watch->managerNamed() || !m_manager.running(); }, StartMs);
        m_running = named && m_manager.running()
                    && m_watch->probeShown(int(qMax<qint64>(deadline.remainingTime(), 0))) && m_manager.running();
    }
    if (!m_running) {
        qWarning("%s took no charge of the screen within %d ms", qPrintable(program), StartMs);
        m_watch.reset();
        m_manager.stop();
        return;
    }
    m_watch->start();
}

WindowManager::~WindowManager()
{
    m_slowing.reset();
    m_watch.reset();
    m_manager.stop();
    // What the manager told on the root window (the requests it takes, the room it leaves for
    // windows) goes with it: the server is one no manager runs on again. Left there, a program
    // would still ask the manager to give its window the keyboard, and nobody would.
    if (Display* dpy = XOpenDisplay(nullptr)) {
        for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_WORKAREA"})
            XDeleteProperty(dpy, DefaultRootWindow(dpy), atom(dpy, name));
        XCloseDisplay(dpy);
    }
}

bool WindowManager::settle(int timeoutMs)
{
    return m_watch && m_watch->probeShown(timeoutMs);
}
