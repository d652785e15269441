#include "platform/KeyboardOnceShown.h"

#include "platform/KeyboardActivity.h"
#include "platform/WindowClicks.h"

#include <QApplication>
#include <QGuiApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <xcb/xcb.h>

namespace {

xcb_connection_t* xConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Names the message a box sends itself through the X server once it is drawn.
xcb_atom_t drawnAtom(xcb_connection_t* connection)
{
    static xcb_atom_t atom = XCB_NONE;
    if (atom == XCB_NONE) {
        static const char name[] = "_QUILLORY_BOX_DRAWN";
        if (xcb_intern_atom_reply_t* reply =
                xcb_intern_atom_reply(connection, xcb_intern_atom(connection, false, sizeof name - 1, name), nullptr)) {
            atom = reply->atom;
            std::free(reply);
        }
    }
    return atom;
}

// A key from the keyboard, or the look Qt gives it for a shortcut first (which would run one, the
// window under the box still counting as the active one).
bool typedKey(const QEvent* event)
{
    const QEvent::Type type = event->type();
    return type == QEvent::ShortcutOverride ||
           ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && event->spontaneous());
}

} // namespace

KeyboardOnceShown::KeyboardOnceShown(QWidget* box)
    : m_box(box)
{
    box->installEventFilter(this);
    // Until the box is on the screen: the keys Qt holds already, and with an X server those it
    // sends from now on until it has drawn the box. It hands them over in the order they were
    // typed, the box's drawing among them: what comes before it was typed before it.
    qApp->installEventFilter(this);
    if (xConnection())
        QCoreApplication::instance()->installNativeEventFilter(this);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        if (focus && m_onScreen && blocked(focus))
            giveLater();
    });
}

KeyboardOnceShown::~KeyboardOnceShown()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool KeyboardOnceShown::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_shown && typedKey(event)) {
        if (event->type() == QEvent::KeyPress)
            KeyboardActivity::noteKey();
        event->accept(); // a shortcut overridden: none runs either
        return true;
    }
    if (watched == m_box && event->type() == QEvent::Show && m_box->windowHandle()) {
        m_box->windowHandle()->installEventFilter(this);
    } else if (watched == m_box && event->type() == QEvent::Hide && !m_onScreen) {
        // Closed before it was ever drawn (the program ends): no key is dropped any more.
        m_shown = true;
        onScreen();
    } else if (m_box && watched == m_box->windowHandle() && event->type() == QEvent::Expose &&
               m_box->windowHandle()->isExposed() && !m_shown) {
        m_shown = true;
        qApp->removeEventFilter(this);
        // Qt draws the box as this exposure reaches it.
        QTimer::singleShot(0, this, &KeyboardOnceShown::drawn);
    }
    return false;
}

void KeyboardOnceShown::drawn()
{
    xcb_connection_t* connection = xConnection();
    if (!connection || !m_box || m_onScreen) {
        onScreen();
        return;
    }
    // The X server does what it is asked in turn: the message comes back once the drawing that
    // went before it is done, after every key typed before that.
    m_xWindow = quint32(m_box->winId());
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = m_xWindow;
    message.type = drawnAtom(connection);
    xcb_send_event(connection, false, m_xWindow, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

void KeyboardOnceShown::onScreen()
{
    if (std::exchange(m_onScreen, true))
        return;
    qApp->removeEventFilter(this);
    QCoreApplication::instance()->removeNativeEventFilter(this);
    giveLater();
}

bool KeyboardOnceShown::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (m_onScreen || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const quint8 type = event->response_type & 0x7f;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
        if (type == XCB_KEY_PRESS)
            KeyboardActivity::noteKey();
        return true;
    }
    if (type == XCB_CLIENT_MESSAGE && m_xWindow) {
        const auto* drawnNow = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (drawnNow->window == m_xWindow && drawnNow->type == drawnAtom(xConnection())) {
            onScreen();
            return true;
        }
    }
    return false;
}

void KeyboardOnceShown::giveLater()
{
    QTimer::singleShot(0, this, [this] {
        QWindow* focus = QGuiApplication::focusWindow();
        if (m_box && m_box->isVisible() && focus != m_box->windowHandle() && (!focus || blocked(focus)))
            WindowClicks::giveKeyboardTo(m_box);
    });
}

// Every other window of the program, or those that stand on the same window as the box does;
// never one that stands on the box (the lock's login), nor any while a modal window newer than
// the box is up.
bool KeyboardOnceShown::blocked(const QWindow* window) const
{
    const QWindow* own = m_box ? m_box->windowHandle() : nullptr;
    if (!own || window == own || QGuiApplication::modalWindow() != own)
        return false;
    const auto up = [](const QWindow* w) {
        return w->parent() ? w->parent() : w->transientParent();
    };
    for (const QWindow* w = window; w; w = up(w))
        if (w == own)
            return false;
    if (m_box->windowModality() == Qt::ApplicationModal)
        return true;
    for (const QWindow* w = window; w; w = up(w))
        for (const QWindow* m = up(own); m; m = up(m))
            if (w == m)
                return true;
    return false;
}
