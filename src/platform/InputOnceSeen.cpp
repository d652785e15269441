#include "platform/InputOnceSeen.h"

#include "platform/KeyboardActivity.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <utility>
#include <xcb/xcb.h>

namespace {

const char* const AtOnce = "quillory.inputAtOnce";
const char* const AsAWindow = "quillory.waitsAsAWindow";
// Past the server's whole milliseconds and the moment the program heard of them.
constexpr int AnnounceMarginMs = 10;

xcb_connection_t* xConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atomNamed(xcb_connection_t* connection, const QByteArray& name)
{
    xcb_atom_t atom = XCB_NONE;
    if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, false, quint16(name.size()), name.constData()), nullptr)) {
        atom = reply->atom;
        std::free(reply);
    }
    return atom;
}

// Stands on a window of ours from its showing until its quiet time is over.
xcb_atom_t quietAtom(xcb_connection_t* connection)
{
    static const xcb_atom_t atom = atomNamed(connection, QByteArrayLiteral("_QUILLORY_QUIET"));
    return atom;
}

// Written once the window is drawn: the server stamps the change with its time.
xcb_atom_t drawnAtom(xcb_connection_t* connection)
{
    static const xcb_atom_t atom = atomNamed(connection, QByteArrayLiteral("_QUILLORY_DRAWN"));
    return atom;
}

void putProperty(xcb_window_t window, xcb_atom_t atom)
{
    xcb_connection_t* connection = xConnection();
    const quint32 one = 1;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom, XCB_ATOM_CARDINAL, 32, 1, &one);
    xcb_flush(connection);
}

int quietMs()
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

// The server's clock counts milliseconds in 32 bits and wraps: a is at or after b.
bool notBefore(quint32 a, quint32 b)
{
    return qint32(a - b) >= 0;
}

bool keyEvent(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
}

bool clickEvent(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick;
}

// A letter, digit or sign without Alt, Control or Meta, which QMessageBox takes for the mnemonic
// of the button whose caption marks it.
bool pressesAButtonByItsLetter(const QKeyEvent* key)
{
    const QString text = key->text();
    return !(key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) && !text.isEmpty() &&
           text.at(0).isPrint() && !text.at(0).isSpace();
}

bool inAMessageBox(const QObject* receiver)
{
    return receiver->isWidgetType() && qobject_cast<const QMessageBox*>(static_cast<const QWidget*>(receiver)->window());
}

void watchFromTheStart()
{
    InputOnceSeen::instance();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchFromTheStart)

struct InputOnceSeen::Waiting
{
    QPointer<QWidget> window;
    QPointer<QWindow> handle;
    xcb_window_t xWindow = XCB_NONE;
    bool drawnAsked = false;
    bool stamped = false;   // the server told when its drawing was done
    quint32 quietEnd = 0;   // by the server's clock: input from then on reaches the window
    bool taking = false;    // input reached it: nothing is judged any more
    bool announced = false; // the quiet time is over by the program's clock as well
    QTimer announcement;
};

InputOnceSeen::InputOnceSeen(QObject* parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

InputOnceSeen::~InputOnceSeen()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

InputOnceSeen* InputOnceSeen::instance()
{
    static QPointer<InputOnceSeen> s_instance;
    if (!s_instance && QCoreApplication::instance())
        s_instance = new InputOnceSeen(QCoreApplication::instance());
    return s_instance;
}

void InputOnceSeen::takesInputAtOnce(QWidget* window)
{
    window->setProperty(AtOnce, true);
}

void InputOnceSeen::waitsAsAWindow(QWidget* popup)
{
    popup->setProperty(AsAWindow, true);
}

bool InputOnceSeen::anyWaiting()
{
    const InputOnceSeen* seen = instance();
    if (!seen)
        return false;
    for (const auto& waiting : seen->m_waiting)
        if (waiting->window && waiting->window->isVisible() && !waiting->announced && !waiting->taking)
            return true;
    return false;
}

bool InputOnceSeen::waitsForTheUser(const QWidget* window) const
{
    if (!xConnection() || window->property(AtOnce).toBool())
        return false;
    switch (window->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
        return true;
    case Qt::Popup:
        return window->property(AsAWindow).toBool();
    default:
        return false;
    }
}

void InputOnceSeen::begin(QWidget* window)
{
    if (waitingFor(window) || !window->windowHandle())
        return;
    auto waiting = std::make_shared<Waiting>();
    waiting->window = window;
    waiting->handle = window->windowHandle();
    waiting->announcement.setSingleShot(true);
    // A coarse timer may fire up to a twentieth of its time early, before the server's moment.
    waiting->announcement.setTimerType(Qt::PreciseTimer);
    Waiting* raw = waiting.get();
    connect(&waiting->announcement, &QTimer::timeout, this, [this, raw] { announce(raw); });
    m_waiting.append(waiting);
    waiting->handle->installEventFilter(this);
    waiting->xWindow = xcb_window_t(waiting->handle->winId());
    putProperty(waiting->xWindow, quietAtom(xConnection()));
    // Called before the filters installed earlier, so that the keys a box's own filter takes at the
    // server are counted here too.
    QCoreApplication::instance()->removeNativeEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
    if (waiting->handle->isExposed())
        drawn(raw);
}

void InputOnceSeen::drawn(Waiting* waiting)
{
    if (waiting->drawnAsked)
        return;
    waiting->drawnAsked = true;
    // Qt draws the window as the exposure reaches it; what is asked of the server after that is done
    // after the drawing, and the server stamps the change of a property with its time.
    QTimer::singleShot(0, this, [this, handle = waiting->handle] {
        if (const Waiting* now = waitingForWindow(handle); now && xConnection())
            putProperty(now->xWindow, drawnAtom(xConnection()));
    });
}

void InputOnceSeen::stamped(Waiting* waiting, quint32 serverTime)
{
    waiting->stamped = true;
    waiting->quietEnd = serverTime + quint32(quietMs());
    if (m_anyKey && !notBefore(serverTime, m_lastKey + quint32(quietMs())))
        waiting->quietEnd = m_lastKey + quint32(quietMs());
    waiting->announcement.start(int(waiting->quietEnd - serverTime) + AnnounceMarginMs);
}

void InputOnceSeen::keyPressed(quint32 serverTime)
{
    m_lastKey = serverTime;
    m_anyKey = true;
    for (const auto& waiting : std::as_const(m_waiting)) {
        if (!waiting->stamped || waiting->taking || notBefore(serverTime, waiting->quietEnd))
            continue;
        waiting->quietEnd = serverTime + quint32(quietMs());
        // Told over already by the program's clock, it is quiet again: the window says so again.
        if (std::exchange(waiting->announced, false) && waiting->xWindow != XCB_NONE)
            putProperty(waiting->xWindow, quietAtom(xConnection()));
        waiting->announcement.start(quietMs() + AnnounceMarginMs);
    }
}

bool InputOnceSeen::takes(Waiting* waiting, quint32 serverTime)
{
    if (waiting->taking || serverTime == 0)
        return true;
    if (!waiting->stamped || !notBefore(serverTime, waiting->quietEnd))
        return false;
    waiting->taking = true;
    announce(waiting);
    return true;
}

void InputOnceSeen::announce(Waiting* waiting)
{
    if (waiting->announced)
        return;
    waiting->announced = true;
    waiting->announcement.stop();
    if (xcb_connection_t* connection = xConnection(); connection && waiting->xWindow != XCB_NONE) {
        xcb_delete_property(connection, waiting->xWindow, quietAtom(connection));
        xcb_flush(connection);
    }
}

void InputOnceSeen::end(Waiting* waiting)
{
    announce(waiting);
    m_waiting.removeIf([waiting](const std::shared_ptr<Waiting>& w) { return w.get() == waiting; });
    if (m_waiting.isEmpty()) {
        m_anyKey = false;
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }
}

InputOnceSeen::Waiting* InputOnceSeen::waitingFor(const QObject* receiver) const
{
    if (m_waiting.isEmpty() || !receiver)
        return nullptr;
    if (!receiver->isWidgetType())
        return waitingForWindow(receiver);
    const QWidget* window = static_cast<const QWidget*>(receiver)->window();
    for (const auto& waiting : m_waiting)
        if (waiting->window == window)
            return waiting.get();
    return nullptr;
}

InputOnceSeen::Waiting* InputOnceSeen::waitingForWindow(const QObject* windowHandle) const
{
    for (const auto& waiting : m_waiting)
        if (windowHandle && waiting->handle == windowHandle)
            return waiting.get();
    return nullptr;
}

bool InputOnceSeen::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && waitsForTheUser(widget))
            begin(widget);
        return false;
    }
    if (type == QEvent::Hide && watched->isWidgetType()) {
        if (Waiting* waiting = waitingFor(watched); waiting && waiting->window == watched)
            end(waiting);
        return false;
    }
    if (type == QEvent::Expose && !watched->isWidgetType()) {
        if (Waiting* waiting = waitingForWindow(watched); waiting && waiting->handle->isExposed())
            drawn(waiting);
        return false;
    }
    if (keyEvent(type)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (type != QEvent::ShortcutOverride && !event->spontaneous())
            return false;
        if (Waiting* waiting = waitingFor(watched)) {
            // Qt gives the look for a shortcut the key's time; where it gives none, it is the key the
            // server sent last.
            quint32 time = quint32(key->timestamp());
            if (type == QEvent::ShortcutOverride && time == 0 && m_anyKey)
                time = m_lastKey;
            if (!takes(waiting, time)) {
                if (type == QEvent::KeyPress)
                    KeyboardActivity::noteKey();
                event->accept(); // a shortcut overridden: none runs either
                return true;
            }
        }
        return type == QEvent::KeyPress && inAMessageBox(watched) && pressesAButtonByItsLetter(key);
    }
    if (clickEvent(type) && event->spontaneous()) {
        if (Waiting* waiting = waitingFor(watched))
            return !takes(waiting, quint32(static_cast<QInputEvent*>(event)->timestamp()));
    }
    return false;
}

bool InputOnceSeen::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (m_waiting.isEmpty() || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const quint8 type = event->response_type & 0x7f;
    if (type == XCB_KEY_PRESS) {
        keyPressed(reinterpret_cast<const xcb_key_press_event_t*>(event)->time);
    } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (change->state != XCB_PROPERTY_NEW_VALUE || change->atom != drawnAtom(xConnection()))
            return false;
        for (const auto& waiting : std::as_const(m_waiting))
            if (waiting->xWindow == change->window && waiting->drawnAsked && !waiting->stamped)
                stamped(waiting.get(), change->time);
    }
    return false;
}
