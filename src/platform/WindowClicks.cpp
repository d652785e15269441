#include "platform/WindowClicks.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

xcb_connection_t* xConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The head of an event of the X input extension (version 2) about a device: a generic event.
struct InputDeviceEventHead
{
    quint8 responseType;
    quint8 extension;
    quint16 sequence;
    quint32 length;
    quint16 eventType;
    quint16 deviceId;
    quint32 time;
    quint32 detail;
    quint32 root;
    quint32 event;
};

// The window that has the keyboard at the X server now.
xcb_window_t keyboardIsAt(xcb_connection_t* connection)
{
    xcb_window_t focus = XCB_NONE;
    if (xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)) {
        focus = reply->focus;
        std::free(reply);
    }
    return focus;
}

// A window of the program had the keyboard at the X server as it last heard: given to it, and not
// gone from it since but to the screen's root, as the window closed.
bool s_keyboardInOurs = false;

// Watches the program's windows close, for keepTheKeyboardAfterCloses, and where the X server
// last said the keyboard went from them.
class KeyboardAfterCloses : public QObject, public QAbstractNativeEventFilter
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Hide || !watched->isWidgetType())
            return false;
        auto* closed = static_cast<QWidget*>(watched);
        if (!closed->isWindow() || closed->windowType() == Qt::Popup)
            return false;
        // The one with the keyboard, or one that had it at the X server while Qt counted none; or
        // one given it so lately that Qt still counts the window under it: the server has it
        // nowhere now.
        QWidget* active = QApplication::activeWindow();
        if (active && active != closed && !keyboardLeftOurs())
            return false;
        const QPointer<QWidget> under = closed->parentWidget() ? closed->parentWidget()->window() : nullptr;
        // Once Qt and the window manager, if any, have done with the close; and again once Qt
        // has given up waiting for the keyboard to come back (it counts no window active a
        // moment after the closed one lost it, unless told otherwise).
        for (const int afterMs : {0, 600})
            QTimer::singleShot(afterMs, this, [under] { keyboardBackTo(under); });
        return false;
    }

    // The X server tells a window of the program where the keyboard goes as it comes and leaves.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const quint8 type = event->response_type & 0x7f;
        if (type != XCB_FOCUS_IN && type != XCB_FOCUS_OUT)
            return false;
        // Focus events share their layout.
        const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        // A grab moves no keyboard (a window manager's Alt+Tab).
        if (focus->mode != XCB_NOTIFY_MODE_NORMAL && focus->mode != XCB_NOTIFY_MODE_WHILE_GRABBED)
            return false;
        if (type == XCB_FOCUS_IN) {
            // Given to the window itself; not only passed on to where the pointer is, as the server
            // does while no window has the keyboard.
            if (focus->detail != XCB_NOTIFY_DETAIL_POINTER && focus->detail != XCB_NOTIFY_DETAIL_POINTER_ROOT
                && focus->detail != XCB_NOTIFY_DETAIL_NONE)
                s_keyboardInOurs = true;
        } else if (focus->detail == XCB_NOTIFY_DETAIL_NONLINEAR
                   || focus->detail == XCB_NOTIFY_DETAIL_NONLINEAR_VIRTUAL) {
            // Gone to a window that is not the screen's root: another program's, or to where the
            // pointer is (PointerRoot), or to no window at all; to another window of the program,
            // which says so next. A window that closes with the keyboard leaves it to the root.
            s_keyboardInOurs = false;
        }
        return false;
    }

private:
    // The X server has the keyboard on no window, and the last a window of the program heard of it,
    // it had it: with no window manager it falls back to the screen's root as the window that had
    // it closes. Not so where another program had it and let it go, nor where it follows the
    // pointer (PointerRoot): keys reach the window under the pointer then, another program's too.
    static bool keyboardLeftOurs()
    {
        xcb_connection_t* connection = xConnection();
        if (!connection || !s_keyboardInOurs)
            return false;
        const xcb_window_t at = keyboardIsAt(connection);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        return at == XCB_NONE || (screen && at == screen->root);
    }

    static void keyboardBackTo(QWidget* under)
    {
        xcb_connection_t* connection = xConnection();
        if (!connection)
            return;
        // Qt may still count a window of the program active, as the server has the keyboard
        // nowhere: the keys go there then (a closed one Qt still counts is left behind).
        QWidget* active = QApplication::activeWindow();
        const bool activeShown = active && active->isVisible();
        QWidget* next = QApplication::activeModalWidget();
        if (!next || !next->isVisible())
            next = activeShown ? active : under;
        if (!next || !next->isVisible())
            return;
        // Left by the program, or in that window while Qt counts none: another program's keyboard
        // stays there.
        if (keyboardLeftOurs() || (!activeShown && keyboardIsAt(connection) == xcb_window_t(next->winId())))
            WindowClicks::giveKeyboardTo(next);
    }
};

constexpr quint16 InputButtonPress = 4;
// Buttons 4 to 7 are the wheel: scrolling is no click.
bool isButton(quint32 detail)
{
    return detail < 4 || detail > 7;
}

} // namespace

WindowClicks::WindowClicks(QObject* parent)
    : QObject(parent)
{
    xcb_connection_t* connection = xConnection();
    if (!connection)
        return;
    static const char name[] = "XInputExtension";
    const xcb_query_extension_cookie_t cookie = xcb_query_extension(connection, sizeof name - 1, name);
    if (xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr)) {
        if (reply->present)
            m_inputOpcode = reply->major_opcode;
        std::free(reply);
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowClicks::~WindowClicks()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

void WindowClicks::keepTheKeyboardAfterCloses()
{
    static QPointer<KeyboardAfterCloses> watching;
    if (watching || !qApp)
        return;
    watching = new KeyboardAfterCloses(qApp);
    qApp->installEventFilter(watching);
    qApp->installNativeEventFilter(watching);
}

void WindowClicks::giveKeyboardTo(QWidget* window)
{
    window->raise();
    // A window manager keeps a window's boxes and sheets in front of it as it raises it, and
    // theirs in front of them; with none, the window would cover them (a sheet, a box over it),
    // so they are raised after it, each after the one it stands on. That takes no keyboard.
    QList<const QWidget*> raised{window};
    for (qsizetype i = 0; i < raised.size(); ++i)
        for (QWidget* other : QApplication::topLevelWidgets()) {
            const Qt::WindowType type = other->windowType();
            if (other->isVisible() && (type == Qt::Dialog || type == Qt::Sheet) && !raised.contains(other)
                && other->parentWidget() && other->parentWidget()->window() == raised.at(i)) {
                other->raise();
                raised.append(other);
            }
        }
    window->activateWindow();
    xcb_connection_t* connection = xConnection();
    if (!connection || !window->isVisible())
        return;
    const auto id = xcb_window_t(window->winId());
    // The X server may have it there already while Qt counts another window, or none, as having
    // it: a window Qt asked the keyboard for (a modal one as it opened) was refused it for an old
    // time, yet Qt took it as given, and gave the keys it read to that window; once that window
    // closes, Qt has the keyboard nowhere. A request for where the keyboard is changes nothing, so
    // the server tells nothing: the window is told itself, as the server would tell it.
    if (keyboardIsAt(connection) == id) {
        xcb_focus_in_event_t in{};
        in.response_type = XCB_FOCUS_IN;
        in.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
        in.event = id;
        in.mode = XCB_NOTIFY_MODE_NORMAL;
        xcb_send_event(connection, false, id, XCB_EVENT_MASK_FOCUS_CHANGE, reinterpret_cast<const char*>(&in));
    } else {
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    }
    xcb_flush(connection);
}

bool WindowClicks::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const quint8 type = event->response_type & 0x7f;
    WId window = 0;
    if (type == XCB_BUTTON_PRESS) {
        const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
        if (isButton(press->detail))
            window = press->event;
    } else if (type == XCB_GE_GENERIC && m_inputOpcode) {
        InputDeviceEventHead head;
        std::memcpy(&head, event, sizeof head);
        if (head.extension == m_inputOpcode && head.eventType == InputButtonPress && isButton(head.detail))
            window = head.event;
    }
    if (window)
        QTimer::singleShot(0, this, [this, window] { emit clicked(window); });
    return false;
}
