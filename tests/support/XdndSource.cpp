/*
 * Plays both ends of the X drag-and-drop protocol as other X clients would, so a test can drag
 * into the program or take a drag out of it. XdndSource::drag runs a Session on its own thread
 * with its own connection, while the calling thread keeps running the program's events. The
 * Session moves the pointer along the path, tells the window under each point, waits for its
 * status, then drops and serves the data the window asks for. XdndTextTarget maps a window on its
 * own thread that accepts every drag and reads the dropped text; it shares only atomic flags and
 * that text with the caller.
 */
#include "support/XdndSource.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

// A message of the drag-and-drop protocol from one window (from) to another: data fills the
// message's words after the first, which names from.
void sendXdnd(Display* display, Window to, Atom message, Window from, const QList<long>& data)
{
    // Zeroed so that any word data leaves unset goes out as 0.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = message;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(from);
    // At most four, since the message holds five longs and the first names the sender.
    for (int i = 0; i < data.size() && i < 4; ++i)
        event.xclient.data.l[i + 1] = data.at(i);
    // Sent to the window with an empty event mask, so only the client that made the window gets
    // it. The flush puts it on the wire at once, because the caller may sleep or block next
    // without reading.
    XSendEvent(display, to, False, NoEventMask, &event);
    XFlush(display);
}

// One drag, on the source's own connection and thread.
class Session
{
public:
    Session(const QByteArray& mimeType, const QByteArray& data) : m_data(data)
    {
        // Opened on the thread that runs the session. On failure m_display stays null, and run()
        // returns a Result with every flag false.
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return;
        const auto atom = [this](const char* name) { return XInternAtom(m_display, name, False); };
        m_type = atom(mimeType.constData());
        m_aware = atom("XdndAware");
        m_selection = atom("XdndSelection");
        m_enter = atom("XdndEnter");
        m_position = atom("XdndPosition");
        m_status = atom("XdndStatus");
        m_leave = atom("XdndLeave");
        m_drop = atom("XdndDrop");
        m_finished = atom("XdndFinished");
        m_copy = atom("XdndActionCopy");
        m_targets = atom("TARGETS");
        // An unmapped window of its own: the drag's source, the owner of the dragged data.
        m_source = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), -10, -10, 1, 1, 0, 0, 0);
        // serverTime() waits for a property change on the source, so this selection has to come
        // before run().
        XSelectInput(m_display, m_source, PropertyChangeMask);
    }
    ~Session()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    XdndSource::Result run(const QList<QPoint>& path)
    {
        if (!m_display || path.isEmpty())
            return m_result;
        // The selection ownership, each position and the drop all carry this one server timestamp.
        // The target passes it back when it converts the selection.
        m_time = serverTime();
        XSetSelectionOwner(m_display, m_selection, m_source, m_time);
        Window target = None;
        bool accepted = false;
        for (const QPoint& at : path) {
            // Moves the real pointer (screen -1 means the current one), so the program sees it
            // where the drag is.
            XTestFakeMotionEvent(m_display, -1, at.x(), at.y(), CurrentTime);
            const Window under = windowTakingDrags(at);
            // On crossing into another window, the old one hears leave before the new one hears
            // enter.
            if (under != target) {
                if (target != None)
                    send(target, m_leave, {});
                target = under;
                // The enter carries protocol version 5 in the top byte of its second word and the
                // one offered type in the third. Its zero low bit means there are no further types
                // to fetch.
                if (target != None)
                    send(target, m_enter, {long(5) << 24, long(m_type), 0, 0});
            }
            // Reset at every point, so only the status for the last point decides the drop.
            accepted = false;
            if (target == None)
                continue;
            // Root coordinates are packed x high and y low: (300, 200) goes as 300 × 65536 + 200 =
            // 19661000. The timestamp and the copy action follow.
            send(target, m_position, {0, (long(at.x()) << 16) | at.y(), long(m_time), long(m_copy)});
            // One position at a time: the next goes once the window has answered this one.
            XEvent status;
            // If no status comes within 10 s, the drag gives up with found and accepted both
            // false.
            if (!waitFor(m_status, 10000, &status))
                return m_result;
            // Bit 0 of the status's second word is the window's yes.
            accepted = status.xclient.data.l[1] & 1;
            QThread::msleep(30);
        }
        m_result.found = target != None;
        m_result.accepted = accepted;
        // With no target or no yes, the window is told to leave and nothing is dropped, so
        // finished stays false.
        if (!accepted) {
            if (target != None)
                send(target, m_leave, {});
            XFlush(m_display);
            return m_result;
        }
        // The drop's time sits in its third word. The window asks for the data while waitFor()
        // answers, and finished records whether XdndFinished came within 20 s.
        send(target, m_drop, {0, long(m_time)});
        XEvent finished;
        m_result.finished = waitFor(m_finished, 20000, &finished);
        return m_result;
    }

private:
    // A time of the server's, read from a change of a property of the source's.
    Time serverTime()
    {
        // Appending zero bytes leaves the value unchanged but still makes the server send
        // PropertyNotify stamped with its current time. XWindowEvent blocks until that event
        // arrives.
        const unsigned char none = 0;
        XChangeProperty(m_display, m_source, m_selection, XA_STRING, 8, PropModeAppend, &none, 0);
        XEvent event;
        XWindowEvent(m_display, m_source, PropertyChangeMask, &event);
        return event.xproperty.time;
    }

    // The window at the global point that takes drags (it carries XdndAware): the program's
    // top-level window under a window manager's frame too.
    Window windowTakingDrags(const QPoint& at)
    {
        // Descends from the root one child at a time, through the window under the point, and
        // stops at the first that carries XdndAware. A window manager's frame lacks it and is
        // passed through to the window inside. A window with no child at the point gives None.
        const Window root = DefaultRootWindow(m_display);
        Window window = root;
        for (;;) {
            Window child = None;
            int x = 0, y = 0;
            if (!XTranslateCoordinates(m_display, root, window, at.x(), at.y(), &x, &y, &child) || child == None)
                return None;
            Atom type = None;
            int format = 0;
            unsigned long count = 0, left = 0;
            unsigned char* value = nullptr;
            // Only whether the property exists matters: a missing one comes back with type None,
            // and one word is enough to tell.
            XGetWindowProperty(m_display, child, m_aware, 0, 1, False, AnyPropertyType, &type, &format, &count,
                               &left, &value);
            if (value)
                XFree(value);
            if (type != None)
                return child;
            window = child;
        }
    }

    void send(Window target, Atom message, const QList<long>& data)
    {
        sendXdnd(m_display, target, message, m_source, data);
    }

    // Waits up to ms for the message named, answering every request for the data meanwhile.
    bool waitFor(Atom message, int ms, XEvent* found)
    {
        // Polls rather than blocks, draining the queue every 5 ms, so the deadline holds even when
        // nothing arrives.
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            while (XPending(m_display)) {
                XNextEvent(m_display, found);
                // Requests are answered here because the target asks for the data between the drop
                // and its XdndFinished; unanswered, the finish never comes. Other events are
                // dropped unread.
                if (found->type == SelectionRequest)
                    answer(found->xselectionrequest);
                else if (found->type == ClientMessage && found->xclient.message_type == message)
                    return true;
            }
            QThread::msleep(5);
        }
        return false;
    }

    void answer(const XSelectionRequestEvent& request)
    {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = m_display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        // A requestor that names no property gets the data in a property named after the target.
        const Atom property = request.property != None ? request.property : request.target;
        // Only the offered type and TARGETS are served. For any other target, reply.property stays
        // None from the zeroing, which tells the requestor the conversion failed.
        if (request.target == m_type) {
            m_result.dataAsked = true;
            XChangeProperty(m_display, request.requestor, property, m_type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(m_data.constData()), int(m_data.size()));
            reply.property = property;
        } else if (request.target == m_targets) {
            // TARGETS lists itself and the offered type, as two 32-bit atoms.
            const Atom targets[] = {m_targets, m_type};
            XChangeProperty(m_display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets), 2);
            reply.property = property;
        }
        XSendEvent(m_display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(m_display);
    }

    Display* m_display = nullptr;
    QByteArray m_data;
    Window m_source = None;
    Time m_time = CurrentTime;
    Atom m_type = None, m_aware = None, m_selection = None, m_enter = None, m_position = None, m_status = None,
         m_leave = None, m_drop = None, m_finished = None, m_copy = None, m_targets = None;
    XdndSource::Result m_result;
};

} // namespace

// The session thread writes result before it sets done. The join below runs even if the 60 s wait
// ran out, so the thread never outlives the locals it uses by reference.
XdndSource::Result XdndSource::drag(const QByteArray& mimeType, const QByteArray& data, const QList<QPoint>& path)
{
    Result result;
    std::atomic<bool> done = false;
    QThread* thread = QThread::create([&] {
        Session session(mimeType, data);
        result = session.run(path);
        done = true;
    });
    thread->start();
    // The program runs its events meanwhile: it answers each step of the drag.
    static_cast<void>(QTest::qWaitFor([&done] { return done.load(); }, 60000));
    thread->wait();
    delete thread;
    return result;
}

// Blocks for up to 25 s until run() has mapped the window or given up, so isOpen() is settled when
// the constructor returns.
XdndTextTarget::XdndTextTarget(const QRect& place) : m_place(place)
{
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->start();
    const QDeadlineTimer deadline(25000);
    while (!m_started && !deadline.hasExpired())
        QThread::msleep(5);
}

XdndTextTarget::~XdndTextTarget()
{
    // run() checks the flag every 5 ms between event batches, so the join returns soon after. The
    // thread closes its connection on the way out.
    m_stop = true;
    m_thread->wait();
}

QString XdndTextTarget::text() const
{
    // m_text is written before m_dropped is set, so reading it only after m_dropped is true sees
    // the whole text.
    return m_dropped ? QString::fromUtf8(m_text) : QString();
}

void XdndTextTarget::run()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        // Set even without a display, so the constructor stops waiting; isOpen() then stays false.
        m_started = true;
        return;
    }
    const auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    const Atom aware = atom("XdndAware"), enter = atom("XdndEnter"), position = atom("XdndPosition"),
               status = atom("XdndStatus"), drop = atom("XdndDrop"), finished = atom("XdndFinished"),
               copy = atom("XdndActionCopy"), selection = atom("XdndSelection"), utf8 = atom("UTF8_STRING"),
               received = atom("XDND_DATA");
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), m_place.x(), m_place.y(),
                                              unsigned(m_place.width()), unsigned(m_place.height()), 1,
                                              BlackPixel(display, screen), WhitePixel(display, screen));
    const long version = 5;
    // Advertises protocol version 5, the version XdndSource's enter names.
    XChangeProperty(display, window, aware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&version), 1);
    XStoreName(display, window, "editor");
    XSizeHints hints{};
    hints.flags = USPosition | USSize; // where it is asked for, under a window manager too
    hints.x = m_place.x();
    hints.y = m_place.y();
    hints.width = m_place.width();
    hints.height = m_place.height();
    XSetWMNormalHints(display, window, &hints);
    XMapRaised(display, window);
    XSync(display, False);
    const QDeadlineTimer deadline(20000);
    XWindowAttributes attributes{};
    // A window manager may hold the map for a while. The loop also ends if the window's attributes
    // cannot be read.
    while (XGetWindowAttributes(display, window, &attributes) && attributes.map_state != IsViewable
           && !deadline.hasExpired())
        QThread::msleep(10);
    m_open = attributes.map_state == IsViewable;
    m_started = true;

    Window source = None;
    // Captures source by reference, so each reply goes to the window that sent the latest enter,
    // position or drop.
    const auto reply = [&](Atom message, long first, long action) {
        // The action goes in the status's last word, in the third of the end's.
        sendXdnd(display, source, message, window,
                 message == finished ? QList<long>{first, action} : QList<long>{first, 0, 0, action});
    };
    while (!m_stop) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage) {
                const Atom message = event.xclient.message_type;
                // All three messages name their source window in the first word.
                if (message == enter || message == position || message == drop)
                    source = Window(event.xclient.data.l[0]);
                // On a drop, the text is asked for as UTF8_STRING into this window's XDND_DATA
                // property, stamped with the drop's time from its third word. The SelectionNotify
                // that follows completes the drop.
                if (message == enter)
                    m_entered = true;
                else if (message == position)
                    reply(status, 1, long(copy)); // taken, anywhere in the window
                else if (message == drop)
                    XConvertSelection(display, selection, utf8, received, window, Time(event.xclient.data.l[2]));
            } else if (event.type == SelectionNotify) {
                // A None property means the source refused. The drop still ends with a finish and
                // with dropped(), and m_text keeps what an earlier drop left.
                if (event.xselection.property != None) {
                    Atom type = None;
                    int format = 0;
                    unsigned long count = 0, left = 0;
                    unsigned char* value = nullptr;
                    // Reads up to 65536 32-bit units (256 KiB) and deletes the property once read.
                    XGetWindowProperty(display, window, received, 0, 65536, True, AnyPropertyType, &type, &format,
                                       &count, &left, &value);
                    if (value) {
                        m_text = QByteArray(reinterpret_cast<const char*>(value), qsizetype(count));
                        XFree(value);
                    }
                }
                // Answers that the drop was taken with copy, even when no text came.
                reply(finished, 1, long(copy));
                m_dropped = true;
            }
        }
        QThread::msleep(5);
    }
    // Closing the connection also destroys the window.
    XCloseDisplay(display);
}
