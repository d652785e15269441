#include "platform/WindowPlacement.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <QtMath>

#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

QRect mainScreenArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

// The window's size with whatever frame it has (none before it is shown, or without a window manager).
QSize frameSize(const QWidget* window)
{
    const QSize frame = window->frameGeometry().size();
    return frame.isValid() && !frame.isEmpty() ? frame.expandedTo(window->size()) : window->size();
}

QRect keptInside(QRect frame, const QRect& area)
{
    if (frame.right() > area.right())
        frame.moveRight(area.right());
    if (frame.bottom() > area.bottom())
        frame.moveBottom(area.bottom());
    if (frame.left() < area.left())
        frame.moveLeft(area.left());
    if (frame.top() < area.top())
        frame.moveTop(area.top());
    return frame;
}

// Where the server's pixels of a window's span (its left and width, or top and height) end, as Qt
// rounds them from the window's own units.
int pixelsEnd(int start, int length, int origin, qreal scale)
{
    return origin + qRound((start - origin) * scale) + qRound(length * scale);
}

// The least the server's pixels of an area's span may end at, of all that round to it.
int leastPixelsEnd(int start, int length, int origin, qreal scale)
{
    return origin + qCeil((start - origin - 0.5) * scale) + qCeil((length - 0.5) * scale);
}

xcb_connection_t* xConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Moves and shrinks the window so that its frame lies whole on a screen, within the room the
// screen leaves to windows; inner is the window's own place, within the frame. False when the
// frame lies there already, nothing asked. *whole, when given, tells whether the place asked
// lies whole within a screen's room (a window whose smallest size is larger cannot).
bool keepFrameOnScreen(QWidget* window, const QRect& frame, const QRect& inner, bool* whole = nullptr)
{
    QList<QRect> areas{mainScreenArea()};
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas << screen->availableGeometry();
    QRect kept = WindowPlacement::keptOnScreen(frame, areas, window->minimumSize() + (frame.size() - inner.size()));
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(kept)) {
            kept = WindowPlacement::keptInPixels(
                kept, screen->availableGeometry(), screen->geometry().topLeft(), window->devicePixelRatioF());
            break;
        }
    if (whole)
        *whole = std::any_of(areas.cbegin(), areas.cend(), [&kept](const QRect& area) { return area.contains(kept); });
    if (kept == frame)
        return false;
    window->setGeometry(
        QRect(inner.topLeft() + (kept.topLeft() - frame.topLeft()), inner.size() - (frame.size() - kept.size())));
    return true;
}

// A rectangle in the X server's pixels in the window's own units, as Qt converts what the server
// tells it: on a scaled screen the server's pixels are not the window's.
QRect logical(const QRect& native, const QWidget* window)
{
    const qreal scale = window->devicePixelRatioF();
    if (scale == 1.0)
        return native;
    const QScreen* screen = window->screen();
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    return QRect((native.topLeft() - origin) / scale + origin, native.size() / scale);
}

// Where the X server has the window's frame (its ancestor just below the root) and the window
// itself, on the root, in the window's own units: what the window manager did, whatever Qt has
// heard of it so far. Of a window no frame holds, shown tells whether the server shows it.
// The window's place is read within the frame and added to the frame's place: a window manager
// moves the frame between two requests of ours, and the window's place read on the root apart
// would be another moment's (a frame read before its move and the window read after it would ask
// for the same move again).
bool placeOnServer(const QWidget* widget, QRect* frame, QRect* inner, bool* shown)
{
    xcb_connection_t* x = xConnection();
    if (!x)
        return false;
    const quint32 window = quint32(widget->winId());
    quint32 top = window;
    for (int depth = 0; depth < 16; ++depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x, xcb_query_tree(x, top), nullptr);
        if (!tree)
            return false;
        const quint32 parent = tree->parent;
        const quint32 root = tree->root;
        std::free(tree);
        if (!parent || parent == root) {
            xcb_get_geometry_reply_t* outer = xcb_get_geometry_reply(x, xcb_get_geometry(x, top), nullptr);
            xcb_get_geometry_reply_t* own = xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr);
            xcb_translate_coordinates_reply_t* at =
                xcb_translate_coordinates_reply(x, xcb_translate_coordinates(x, window, top, 0, 0), nullptr);
            bool known = outer && own && at;
            if (known) {
                const int border = outer->border_width;
                *frame =
                    logical(QRect(outer->x, outer->y, outer->width + 2 * border, outer->height + 2 * border), widget);
                const QPoint place(outer->x + border + at->dst_x, outer->y + border + at->dst_y);
                *inner = logical(QRect(place, QSize(own->width, own->height)), widget);
                // A frame not holding the window whole is on its way (a window manager's slide, a
                // size it has not framed yet): asked again at its next step.
                known = frame->contains(*inner);
            }
            std::free(outer);
            std::free(own);
            std::free(at);
            *shown = false;
            if (known && top == window) {
                xcb_get_window_attributes_reply_t* attributes =
                    xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr);
                *shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
                std::free(attributes);
            }
            return known;
        }
        top = parent;
    }
    return false;
}

// Whether a window manager that says so runs on the X server: only one frames windows.
bool windowManagerRuns()
{
    xcb_connection_t* x = xConnection();
    if (!x)
        return false;
    static const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(x, xcb_intern_atom(x, 1, sizeof name - 1, name), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t check = atom->atom;
    std::free(atom);
    if (check == XCB_ATOM_NONE)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        x, xcb_get_property(x, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool runs = property && xcb_get_property_value_length(property) == 4;
    std::free(property);
    return runs;
}

// Watches the X server's word about one window until a window manager has framed it and the
// frame lies on the screen, or the server shows it with no frame: a frame comes with a new parent,
// a configure event and the frame's extents, while the window itself may keep its place, so Qt
// reports no move. Each such event is looked at once Qt has handled it. A move asked of the
// window manager is looked at again until it took effect: a busy one may lose it, or place the
// window its own way after it. It is asked a few times at most, within a bound. A busy one may
// also show the window a moment before it frames it.
class FrameWatch : public QObject, public QAbstractNativeEventFilter
{
public:
    // How often a move that did not take effect is asked again, and for how long from the first.
    static constexpr int MostAsks = 5;
    static constexpr int AskingMs = 5000;
    // With no word from the window manager this long after a move was asked, it is looked at again.
    static constexpr int LookAgainMs = 400;
    // How long a window shown without a frame is watched for one still to come.
    static constexpr int UnframedMs = 3000;

    explicit FrameWatch(QWidget* window)
        : QObject(window)
        , m_window(window)
        , m_id(quint32(window->winId()))
    {
        setObjectName(QStringLiteral("frameWatch"));
        m_again.setSingleShot(true);
        m_again.setInterval(LookAgainMs);
        connect(&m_again, &QTimer::timeout, this, [this] { look(); });
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~FrameWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    // Keeps the frame on the screen and ends the watch once there is one on it. Asked of the
    // server: Qt may not have heard of the frame yet.
    void look()
    {
        if (!m_window || m_done || !m_window->isVisible())
            return;
        if (m_asks > 0 && m_asking.hasExpired()) {
            end();
            return;
        }
        QRect frame;
        QRect inner;
        bool shown = false;
        if (!placeOnServer(m_window, &frame, &inner, &shown))
            return;
        if (frame == inner) {
            // Shown without a frame: no window manager frames it (one that only left its word on
            // the screen), or a busy one shows the window before it has framed it. Looked at for a
            // while, then the watch ends.
            if (!shown)
                return;
            if (m_unframed.isForever())
                m_unframed.setRemainingTime(UnframedMs);
            if (m_unframed.hasExpired())
                end();
            else
                m_again.start();
            return;
        }
        // A place or size asked for before is still on its way through the window manager: the
        // frame is looked at again once the server has it (or a while after the move was asked).
        if (inner != m_window->geometry()) {
            if (m_asks > 0)
                m_again.start();
            return;
        }
        bool whole = true;
        if ((m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
            || m_asks >= MostAsks || !keepFrameOnScreen(m_window, frame, inner, &whole) || !whole) {
            // A place that cannot lie whole on the screen is asked once: the window manager may
            // keep such a frame its own way (icewm keeps its title bar above the screen).
            end();
            return;
        }
        // Asked: looked at again once the window manager has answered.
        if (m_asks++ == 0)
            m_asking.setRemainingTime(AskingMs);
        m_again.start();
    }

protected:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        quint32 window = 0;
        switch (event->response_type & 0x7f) {
        case XCB_MAP_NOTIFY:
            window = reinterpret_cast<const xcb_map_notify_event_t*>(event)->window;
            break;
        case XCB_REPARENT_NOTIFY:
            window = reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window;
            break;
        case XCB_CONFIGURE_NOTIFY:
            window = reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window;
            break;
        case XCB_PROPERTY_NOTIFY:
            window = reinterpret_cast<const xcb_property_notify_event_t*>(event)->window;
            break;
        default:
            break;
        }
        if (window == m_id)
            QTimer::singleShot(0, this, [this] { look(); });
        return false;
    }

private:
    void end()
    {
        m_done = true;
        deleteLater();
    }

    QPointer<QWidget> m_window;
    quint32 m_id;
    bool m_done = false;
    int m_asks = 0; // moves asked of the window manager so far
    QDeadlineTimer m_asking;
    QDeadlineTimer m_unframed{QDeadlineTimer::Forever};
    QTimer m_again;
};

} // namespace

QRect WindowPlacement::centredIn(const QSize& size, const QRect& area)
{
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(area.center());
    return keptInside(frame, area);
}

QRect WindowPlacement::sheetIn(const QSize& size, const QRect& owner, const QRect& screen)
{
    QRect frame(QPoint(0, 0), size);
    frame.moveTopLeft(QPoint(owner.left() + (owner.width() - size.width()) / 2, owner.top()));
    return keptInside(frame, screen);
}

QRect WindowPlacement::keptOnScreen(const QRect& frame, const QList<QRect>& areas, const QSize& smallest)
{
    if (areas.isEmpty())
        return frame;
    QRect area = areas.first();
    qint64 mostSeen = 0;
    for (const QRect& candidate : areas) {
        const QRect seen = candidate.intersected(frame);
        if (qint64(seen.width()) * seen.height() > mostSeen) {
            mostSeen = qint64(seen.width()) * seen.height();
            area = candidate;
        }
    }
    return keptInside(QRect(frame.topLeft(), frame.size().boundedTo(area.size()).expandedTo(smallest)), area);
}

QRect WindowPlacement::keptInPixels(const QRect& frame, const QRect& area, const QPoint& origin, qreal scale)
{
    QRect kept = frame;
    const int right = leastPixelsEnd(area.left(), area.width(), origin.x(), scale);
    while (kept.left() > area.left() && pixelsEnd(kept.left(), kept.width(), origin.x(), scale) > right)
        kept.translate(-1, 0);
    const int bottom = leastPixelsEnd(area.top(), area.height(), origin.y(), scale);
    while (kept.top() > area.top() && pixelsEnd(kept.top(), kept.height(), origin.y(), scale) > bottom)
        kept.translate(0, -1);
    return kept;
}

int WindowPlacement::heightInPixels(const QRect& frame, const QRect& area, const QPoint& origin, qreal scale)
{
    const int bottom = leastPixelsEnd(area.top(), area.height(), origin.y(), scale);
    int height = frame.height();
    while (height > 0 && pixelsEnd(frame.top(), height, origin.y(), scale) > bottom)
        --height;
    return height;
}

void WindowPlacement::keepOnScreen(QWidget* window)
{
    // The frame a window manager puts around it, where it has put one already.
    keepFrameOnScreen(window, window->frameGeometry(), window->geometry());
}

void WindowPlacement::keepOnScreenOnceFramed(QWidget* window)
{
    // Only a window of the X server gets a frame, from a window manager that runs there.
    if (!window->isVisible() || !windowManagerRuns())
        return;
    // One watch a window: asked again while one still runs, the new one takes over, its moves
    // and its time counted afresh.
    delete window->findChild<QObject*>(QStringLiteral("frameWatch"), Qt::FindDirectChildrenOnly);
    auto* watch = new FrameWatch(window);
    watch->look();
}

bool WindowPlacement::frameHoldsWindow(const QWidget* window)
{
    if (!xConnection() || !window->testAttribute(Qt::WA_WState_Created))
        return true;
    QRect frame;
    QRect inner;
    bool shown = false;
    return placeOnServer(window, &frame, &inner, &shown);
}

void WindowPlacement::centreOnMainScreen(QWidget* window)
{
    window->move(centredIn(frameSize(window), mainScreenArea()).topLeft());
}

void WindowPlacement::placeAsSheet(QWidget* sheet, const QWidget* owner)
{
    if (!owner) {
        centreOnMainScreen(sheet);
        return;
    }
    // A sheet hangs under the owner's menu bar and toolbar, from the top of its content.
    const QWidget* top = owner->window();
    const auto* main = qobject_cast<const QMainWindow*>(top);
    const QWidget* content = main && main->centralWidget() ? main->centralWidget() : top;
    const QRect area(content->mapToGlobal(QPoint(0, 0)), content->size());
    const QRect frame = sheetIn(frameSize(sheet), area, mainScreenArea());
    // A child window is placed in its parent's coordinates only while it is no window of its own.
    sheet->move(sheet->isWindow() ? frame.topLeft() : sheet->parentWidget()->mapFromGlobal(frame.topLeft()));
}
