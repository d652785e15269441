#include "platform/UserMessages.h"

#include "platform/KeyboardActivity.h"

#include "platform/ListBox.h"
#include "platform/NoticeArea.h"
#include "platform/WindowClicks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <QScopeGuard>
#include <QScopedValueRollback>

#include <memory>
#include <utility>

namespace {
bool s_testMode = false;
QStringList s_answers;
std::function<void()> s_whileOpen;
std::function<void()> s_whileMessageOpen;
QList<UserMessages::Shown> s_shown;
int s_beeps = 0;

struct HeldMessage
{
    QPointer<QWidget> parent;
    QString title;
    QString explanation;
    UserMessages::Kind kind;
    QString about;
};
bool s_holding = false;
QList<HeldMessage> s_held;
bool s_endingWithoutWaiting = false;
int s_questionsWaiting = 0;
QList<QPointer<QMessageBox>> s_openMessages;

QString plain(QString caption)
{
    return caption.remove(QLatin1Char('&'));
}

// Messages carry names from outside (domains, servers, files): never read them as markup.
void setPlainTexts(QMessageBox& box, const QString& text, const QString& explanation)
{
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setInformativeText(explanation);
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
}

// A box opens over its parent's window. A window that is not on screen (the scanner before its
// sheet is shown) has no place of its own, so the box would open at the screen's corner: it
// goes over the nearest window above it that is shown instead, or the middle of the screen.
QWidget* shownWindowOf(QWidget* parent)
{
    for (QWidget* w = parent ? parent->window() : nullptr; w;
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (w->isVisible())
            return w;
    return nullptr;
}

// A window a question can stand over: the main window, a window or box of ours, a sheet; not a
// menu, a tooltip, nor a popover that closes as it loses the keyboard.
bool canStandOver(const QWidget* window)
{
    const Qt::WindowType type = window->windowType();
    return window->isVisible() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet);
}

// The window of ours the user works in now: the modal one in front (a question under it would be
// blocked by it), else the one with the keyboard, else the asker's.
QWidget* windowInFront(QWidget* parent)
{
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    if (QWidget* active = QApplication::activeWindow(); active && canStandOver(active))
        return active;
    return shownWindowOf(parent);
}

// An in-place editor of a list is open (a name, a group name, a grid cell being typed).
bool anInPlaceEditIsOpen()
{
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget* widget : widgets)
        if (const auto* list = qobject_cast<ListBox*>(widget); list && list->isEditing())
            return true;
    return false;
}

// The user is typing, has just clicked, has a name open in place, or is choosing in a menu.
bool userIsAtWork()
{
    return KeyboardActivity::keysStillComing() || anInPlaceEditIsOpen() || QApplication::activePopupWidget();
}

// Keys and clicks the window system holds for the program, typed while it was busy (reading a
// file) or while a loop of its kept input out: taken in now, they go where the focus was as they
// were typed, and count as the user's work before a box is opened over it.
void takeInQueuedInput()
{
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

NoticeArea::Notice noticeOf(const HeldMessage& m)
{
    return {m.title, m.about, m.explanation, m.kind != UserMessages::Kind::Information};
}

// The plain messages that came on their own and are not in a window's notices yet, in the order
// they came.
QList<HeldMessage> s_waiting;
QPointer<QTimer> s_waitingTimer;
constexpr int LookForAPauseMs = 100;

void logMessage(const HeldMessage& m)
{
    qWarning("%s", qPrintable(NoticeArea::logLine(noticeOf(m))));
}

// Nobody reads the messages still waiting, nor the notices still open, when the program ends:
// they go to the log, which is where a notice's side file can still be found.
void logWaitingMessages()
{
    for (const HeldMessage& m : std::exchange(s_waiting, {}))
        logMessage(m);
    for (const HeldMessage& m : std::exchange(s_held, {}))
        logMessage(m);
}

void logOpenNotices()
{
    for (NoticeArea* area : NoticeArea::all())
        for (const NoticeArea::Notice& notice : area->takeNotices())
            qWarning("%s", qPrintable(NoticeArea::logLine(notice)));
}

// A plain message that came on its own goes into the notices of the window it belongs to (the
// main window's): it is no window of its own, takes no keys, covers nothing, and the user goes on
// working and closes it when they choose. It goes in at once where the window can make room
// below everything the user works in; where it cannot (maximised, or at the screen's bottom) the
// strip takes its room from the form's bottom edge, and then only once the user pauses, so that
// nothing moves under a click or a key on its way.
void openWaitingMessages()
{
    while (!s_waiting.isEmpty() && !s_holding && !s_endingWithoutWaiting) {
        const HeldMessage& m = s_waiting.first();
        NoticeArea* area = NoticeArea::of(m.parent);
        if (!area) // the start, before the window is up
            return;
        const NoticeArea::Notice notice = noticeOf(m);
        if (!area->takesWithoutMoving(notice) && userIsAtWork())
            return;
        if (m.kind == UserMessages::Kind::Error)
            UserMessages::beep();
        s_waiting.removeFirst();
        area->add(notice);
    }
    if (s_waiting.isEmpty() && s_waitingTimer)
        s_waitingTimer->stop();
}

void waitForAPauseToOpen(const HeldMessage& m)
{
    s_waiting.append(m);
    if (!s_waitingTimer) {
        s_waitingTimer = new QTimer(qApp);
        s_waitingTimer->setInterval(LookForAPauseMs);
        QObject::connect(s_waitingTimer, &QTimer::timeout, s_waitingTimer, &openWaitingMessages);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, s_waitingTimer, [] {
            logWaitingMessages();
            logOpenNotices();
        });
    }
    s_waitingTimer->start();
}

// A question that came on its own is asked once the user has paused, with no keys still coming or
// still queued, and has closed the menu they were choosing in. While messages are held (the window
// is locked) it waits for the unlock too: a box of its own would stand in the login's way. Timers,
// repaints and the user's own work go on meanwhile. False when the program ends meanwhile and
// nobody is to be asked.
bool waitForAPauseToAsk()
{
    ++s_questionsWaiting;
    const auto asked = qScopeGuard([] { --s_questionsWaiting; });
    for (;;) {
        takeInQueuedInput();
        if (!(s_holding || userIsAtWork()) || s_endingWithoutWaiting)
            break;
        QEventLoop loop;
        QTimer::singleShot(LookForAPauseMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return !s_endingWithoutWaiting;
}

// A box that answers the user's own key, click or close has the keyboard as it shows, and keeps it
// from the windows it blocks while it is up. Qt asks the window manager for it with the time of
// the user's last key or click; a window manager that has moved the keyboard since (to another
// window of the program, as the window the user acted in closed) refuses that request for its old
// time, and Qt, counting the keyboard in a window the box blocks, drops the keys: the box would
// take none until clicked.
class KeyboardOnceShown : public QObject
{
public:
    explicit KeyboardOnceShown(QWidget* box)
        : m_box(box)
    {
        box->installEventFilter(this);
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
            if (focus && m_shown && blocked(focus))
                giveLater();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_box && event->type() == QEvent::Show && m_box->windowHandle())
            m_box->windowHandle()->installEventFilter(this);
        else if (m_box && watched == m_box->windowHandle() && event->type() == QEvent::Expose
                 && m_box->windowHandle()->isExposed() && !m_shown) {
            m_shown = true;
            giveLater();
        }
        return false;
    }

private:
    // Once the window manager has had its say on what it was told.
    void giveLater()
    {
        QTimer::singleShot(0, this, [this] {
            QWindow* focus = QGuiApplication::focusWindow();
            if (m_box && m_box->isVisible() && focus != m_box->windowHandle() && (!focus || blocked(focus)))
                WindowClicks::giveKeyboardTo(m_box);
        });
    }

    // Whether the box blocks the window, as Qt decides for a modal window: every other window of the
    // program, or those that stand on the same window as the box does; never one that stands on the
    // box (the lock's login), nor any while a modal window newer than the box is up.
    bool blocked(const QWindow* window) const
    {
        const QWindow* own = m_box ? m_box->windowHandle() : nullptr;
        if (!own || window == own || QGuiApplication::modalWindow() != own)
            return false;
        const auto up = [](const QWindow* w) { return w->parent() ? w->parent() : w->transientParent(); };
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

    QPointer<QWidget> m_box;
    bool m_shown = false;
};

// A question that came on its own opens in a pause, over the window of ours the user works in, and
// the user may still be typing on without having seen it. Until they turn to it, it takes no keys
// and no clicks: each key goes on into the field it was typed in, in whichever window of ours, as
// it is typed, and a click beside it is a click in the window under it. They turn to it with a
// click on it, or with a key that answers a box, pressed in any window of ours a while after it
// showed and after a pause in their typing: Return or Enter where it makes no new line, Escape, or
// Alt and a button's letter. That key and the ones after it are the box's. From then on it is an
// ordinary box over its window, which takes no clicks until it is answered.
//
// Until then it goes with the user: it stands over the window they bring in front (it could not be
// answered under a sheet they open, and would answer unseen behind a window they raise), and over
// the one in front next when the window under it closes (it never closes with that one).
class BoxToTurnTo : public QObject
{
public:
    // Shown well this long before a key can be meant for it: time to see it and read its title.
    static constexpr qint64 SeenAfterMs = 1000;

    BoxToTurnTo(QMessageBox* box, QWidget* asker)
        : m_box(box)
        , m_over(box->parentWidget())
        , m_asker(asker)
        , m_typedIn(QApplication::activeWindow() ? QApplication::activeWindow() : box->parentWidget())
        , m_shownMs(KeyboardActivity::nowMs())
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !m_box)
            return false;
        QWidget* window = widget->window();
        const bool inBox = window == m_box;
        switch (event->type()) {
        case QEvent::Hide:
            if (widget == m_over && !m_over->isVisible())
                moveOver(nextInFront());
            return false;
        case QEvent::WindowActivate:
            // A window manager that hands every new window the keyboard: it goes back at once.
            if (inBox && !m_turned && m_typedIn && m_typedIn != m_box && m_typedIn->isVisible())
                m_typedIn->activateWindow();
            else if (!inBox && widget == window && !m_turned && window != m_over && mayStandOver(window))
                QTimer::singleShot(0, this, [this, to = QPointer<QWidget>(window)] {
                    if (to && to->isActiveWindow() && !m_turned && mayStandOver(to))
                        moveOver(to);
                });
            return false;
        default:
            break;
        }
        // While the program is locked the box waits under its cover: the login's input is its own.
        if (!m_over || s_holding)
            return false;
        // A modal window came over both that the box did not go with: its input is its own.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != m_box && !standsOver(modal))
            return false;
        if (!inBox && !followsTheBox(window))
            return false; // a menu's, or a window beside the one under a box turned to
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return keyCame(static_cast<QKeyEvent*>(event), widget, inBox);
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            m_modifiersHeld = false;
            if (inBox) {
                turnToTheBox(); // the click goes on to the button under it
                return false;
            }
            if (!m_turned) {
                // Beside a box the user has not turned to: a click in the window, which puts the
                // keyboard where it puts it.
                m_typedIn = window;
                return false;
            }
            // The window under a box turned to takes no clicks while it is up, as under any box;
            // a click there gives the box the keyboard again, and presses nothing in it.
            WindowClicks::giveKeyboardTo(m_box);
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
            return !inBox && m_turned;
        default:
            return false;
        }
    }

private:
    // Whether the box stands over window, right over it or over a window that stands on it.
    bool standsOver(const QWidget* window) const
    {
        for (const QWidget* w = m_over; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
            if (w == window)
                return true;
        return false;
    }

    // The windows whose keys and clicks the box decides on: before the user turns to it, every
    // window of ours but a menu (a popover too: Return in its field answers as in any other);
    // after, the ones it stands over, as any box's.
    bool followsTheBox(const QWidget* window) const
    {
        if (m_turned)
            return standsOver(window);
        const Qt::WindowType type = window->windowType();
        return type != Qt::Popup && type != Qt::ToolTip;
    }

    // A window the user brought in front that the box goes over: not while the program is locked
    // (the login is the lock's).
    static bool mayStandOver(const QWidget* window) { return !s_holding && canStandOver(window); }

    // The window in front once the one under the box has closed.
    QWidget* nextInFront() const
    {
        const auto other = [this](QWidget* w) { return w && w != m_over && w != m_box && canStandOver(w); };
        if (QWidget* modal = QApplication::activeModalWidget(); other(modal))
            return modal;
        for (QWidget* w = m_over->parentWidget() ? m_over->parentWidget()->window() : nullptr; w;
             w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
            if (other(w))
                return w;
        if (QWidget* active = QApplication::activeWindow(); other(active))
            return active;
        QWidget* asker = shownWindowOf(m_asker);
        return other(asker) ? asker : nullptr;
    }

    // Over window, shown again there as it was; none: on a window of its own.
    void moveOver(QWidget* window)
    {
        if (!m_box || window == m_over)
            return;
        m_over = window;
        m_typedIn = window;
        m_box->setParent(window, m_box->windowFlags()); // hides it
        if (!m_turned)
            m_shownMs = KeyboardActivity::nowMs(); // to be seen anew where it stands now
        QTimer::singleShot(0, this, [this] {
            if (!m_box || m_box->isVisible())
                return;
            m_box->show();
            if (m_turned)
                WindowClicks::giveKeyboardTo(m_box);
        });
    }

    // The window a key that came to the box (inBox) or to the window under it goes on to, or
    // none when it is where it belongs: before the user turned to the box, the window they were
    // typing in; after, the box.
    QWidget* goesOnTo(bool inBox) const
    {
        if (m_turned == inBox)
            return nullptr;
        return m_turned ? m_box.data() : m_typedIn.data();
    }

    bool keyCame(QKeyEvent* key, QWidget* widget, bool inBox)
    {
        // The shortcuts' look at a key going on to the box: a shortcut of the window the key came
        // from (Escape closes the Preferences) is not the box's.
        if (m_goingOnToTheBox && inBox && key->type() == QEvent::ShortcutOverride) {
            key->accept();
            return true;
        }
        // The press of a key that turned to the box at its shortcuts' look went on to the box
        // then: the press itself, if it still comes, is that key's, and goes nowhere else.
        if (m_pressWentOn && key->key() == m_pressWentOn) {
            if (key->type() != QEvent::ShortcutOverride)
                m_pressWentOn = 0;
            if (key->type() != QEvent::KeyRelease) {
                key->accept();
                return true;
            }
        }
        // Decided as a press first comes, whichever window it came to: at the shortcuts' look at
        // it (every press has one), or at the press itself, by the key and the field it goes to.
        // The keys before it count wherever they went (the login's password too); this one is not
        // counted yet.
        bool turnedNow = false;
        if (key->type() != QEvent::KeyRelease && !m_turned) {
            QWidget* window = inBox ? m_typedIn.data() : widget->window();
            if (answersTheBox(key, window ? window->focusWidget() : nullptr) && afterAPause()
                && KeyboardActivity::nowMs() - m_shownMs >= SeenAfterMs) {
                turnToTheBox();
                turnedNow = true;
            }
        }
        if (key->type() == QEvent::KeyPress)
            notePress(key);
        QWidget* to = goesOnTo(inBox);
        if (!to)
            return false;
        if (key->type() == QEvent::ShortcutOverride) {
            key->accept();
            if (!m_turned || !turnedNow)
                return true; // no shortcut of the window the key came to: its press goes on
            // The key that turned to the box, pressed in another window of ours: its press goes on
            // to the box now. The window it was pressed in may no longer take it as the box takes
            // the keyboard (a popover closes, a window the box blocks drops it): it would be lost.
            const QKeyEvent press(QEvent::KeyPress,
                                  key->key(),
                                  key->modifiers(),
                                  key->nativeScanCode(),
                                  key->nativeVirtualKey(),
                                  key->nativeModifiers(),
                                  key->text(),
                                  key->isAutoRepeat(),
                                  key->count());
            goOn(&press, to);
            m_pressWentOn = key->key();
            return true;
        }
        return goOn(key, to);
    }

    // Typed into one window while the X server had the keyboard in the other one: the key goes on
    // now, as it came, to where it was meant for.
    bool goOn(const QKeyEvent* key, QWidget* to)
    {
        if (QWidget* focus = to->focusWidget())
            to = focus;
        // A button's Alt+letter is a shortcut of the box's window, which it does not reach this way.
        if (m_turned && key->type() == QEvent::KeyPress)
            if (QAbstractButton* button = buttonOf(key)) {
                button->animateClick();
                return true;
            }
        const std::unique_ptr<QKeyEvent> copy(key->clone());
        const QScopedValueRollback toTheBox(m_goingOnToTheBox, m_turned);
        QCoreApplication::sendEvent(to, copy.get());
        return true;
    }

    // Whether the key answers a box where it is pressed: Return or Enter where it makes no new
    // line, Escape, Alt and a button's letter. Every other key (a letter, a capital, an editing
    // key, Tab, an arrow, a shortcut, Shift or Control alone) goes on into the field.
    bool answersTheBox(const QKeyEvent* key, const QWidget* field) const
    {
        const Qt::KeyboardModifiers held = key->modifiers() & ~Qt::KeypadModifier;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return held == Qt::NoModifier && !makesANewLine(field);
        case Qt::Key_Escape:
            return held == Qt::NoModifier;
        default:
            return buttonOf(key) != nullptr;
        }
    }

    // A multi-line text the user can edit (Notes): Return there is a new line, always.
    static bool makesANewLine(const QWidget* field)
    {
        if (const auto* text = qobject_cast<const QTextEdit*>(field))
            return !text->isReadOnly();
        if (const auto* plain = qobject_cast<const QPlainTextEdit*>(field))
            return !plain->isReadOnly();
        return false;
    }

    // The box's button whose letter the key is, pressed with Alt.
    QAbstractButton* buttonOf(const QKeyEvent* key) const
    {
        if (!(key->modifiers() & Qt::AltModifier))
            return nullptr;
        for (QAbstractButton* button : m_box->buttons())
            if (!button->shortcut().isEmpty() && button->shortcut() == QKeySequence(key->keyCombination()))
                return button;
        return nullptr;
    }

    static bool isModifier(int key)
    {
        switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
            return true;
        default:
            return false;
        }
    }

    // Shift, Control or Alt pressed alone decides nothing, nor ends a pause: the key pressed
    // with them, or after them, comes after a pause when they did, or when no other key came for
    // a pause since the first of them (the last other key came before it).
    bool afterAPause() const
    {
        if (!m_modifiersHeld)
            return !KeyboardActivity::keysStillComing();
        return m_pauseBeforeModifiers
               || KeyboardActivity::nowMs() - m_modifiersSinceMs >= KeyboardActivity::TypingPauseMs;
    }

    void notePress(const QKeyEvent* key)
    {
        if (!isModifier(key->key())) {
            m_modifiersHeld = false;
        } else if (!m_modifiersHeld) {
            m_modifiersHeld = true;
            m_pauseBeforeModifiers = !KeyboardActivity::keysStillComing();
            m_modifiersSinceMs = KeyboardActivity::nowMs();
        }
    }

    void turnToTheBox()
    {
        if (m_turned)
            return;
        m_turned = true;
        const Qt::WindowFlags flags = m_box->windowFlags() & ~Qt::WindowDoesNotAcceptFocus;
        m_box->overrideWindowFlags(flags); // told to its window as it is, with no new show
        if (QWindow* window = m_box->windowHandle())
            window->setFlags(flags);
        // Its keys then go where an ordinary box's go first: Space presses its default button.
        if (QPushButton* button = m_box->defaultButton())
            button->setFocus();
        WindowClicks::giveKeyboardTo(m_box);
    }

    QPointer<QMessageBox> m_box;
    // The window it stands over.
    QPointer<QWidget> m_over;
    // The one the question was asked for, whose window it goes over when no other is in front.
    QPointer<QWidget> m_asker;
    // The window the keys were going to as the box opened, or the one under it.
    QPointer<QWidget> m_typedIn;
    qint64 m_shownMs = 0;
    bool m_turned = false;
    // Only Shift, Control, Alt and the like were pressed since the last other key or click; and
    // whether the first of them came after a pause, and when.
    bool m_modifiersHeld = false;
    bool m_pauseBeforeModifiers = false;
    qint64 m_modifiersSinceMs = 0;
    // A key is going on to the box now.
    bool m_goingOnToTheBox = false;
    // The key whose press went on to the box at its shortcuts' look, until its press or release.
    int m_pressWentOn = 0;
};

} // namespace

void UserMessages::beep()
{
    ++s_beeps;
    if (!s_testMode)
        QApplication::beep();
}

void UserMessages::show(
    QWidget* parent, const QString& title, const QString& explanation, Kind kind, const QString& about)
{
    if (s_holding) {
        s_held.append({parent, title, explanation, kind, about});
        return;
    }
    s_shown.append({title, explanation, {}, {}, about});
    if (s_testMode) {
        if (kind == Kind::Error)
            beep();
        if (s_whileMessageOpen)
            std::exchange(s_whileMessageOpen, {})();
        return;
    }
    if (s_endingWithoutWaiting) {
        logMessage({parent, title, explanation, kind, about});
        return;
    }
    // With no window to list it in (the program could not start), it is an ordinary box.
    if (!KeyboardActivity::answeringTheUser() && NoticeArea::of(parent)) {
        waitForAPauseToOpen({parent, title, explanation, kind, about});
        openWaitingMessages();
        return;
    }
    // The answer to the user's own key, click or close: expected, and read before going on.
    if (kind == Kind::Error)
        beep();
    QWidget* over = shownWindowOf(parent);
    QMessageBox box(over);
    box.setIcon(kind == Kind::Information ? QMessageBox::Information : QMessageBox::Warning);
    setPlainTexts(box, title, explanation);
    box.setStandardButtons(QMessageBox::Ok);
    if (over)
        box.setWindowModality(Qt::WindowModal);
    s_openMessages.append(&box);
    const auto closed = qScopeGuard([&box] { s_openMessages.removeAll(&box); });
    const KeyboardOnceShown keys(&box);
    box.exec();
}

QString UserMessages::ask(QWidget* parent,
                          const QString& message,
                          const QString& explanation,
                          const QStringList& buttons,
                          int defaultIndex,
                          int cancelIndex,
                          Kind kind)
{
    if (kind == Kind::Error)
        beep();
    QString answer;
    if (s_testMode) {
        if (s_whileOpen)
            std::exchange(s_whileOpen, {})();
        if (!s_answers.isEmpty())
            answer = s_answers.takeFirst();
        else if (defaultIndex >= 0 && defaultIndex < buttons.size())
            answer = buttons.at(defaultIndex);
        s_shown.append({message, explanation, buttons, plain(answer), {}});
        return answer;
    }

    const bool onItsOwn = !KeyboardActivity::answeringTheUser();
    if (onItsOwn && !waitForAPauseToAsk()) {
        if (cancelIndex >= 0 && cancelIndex < buttons.size())
            answer = buttons.at(cancelIndex);
        s_shown.append({message, explanation, buttons, plain(answer), {}});
        return answer;
    }
    // One that came on its own goes over the window the user works in, whichever of ours.
    QWidget* over = onItsOwn ? windowInFront(parent) : shownWindowOf(parent);
    // Made here and ended here; a window under it that is deleted while it is up takes it along
    // only if it could not move on.
    const QPointer<QMessageBox> box = new QMessageBox(over);
    const auto ended = qScopeGuard([&box] { delete box.data(); });
    box->setIcon(kind == Kind::Information ? QMessageBox::Question : QMessageBox::Warning);
    setPlainTexts(*box, message, explanation);
    QList<QAbstractButton*> made;
    for (int i = 0; i < buttons.size(); ++i) {
        auto role = i == cancelIndex ? QMessageBox::RejectRole
                                     : (i == defaultIndex ? QMessageBox::AcceptRole : QMessageBox::DestructiveRole);
        QPushButton* button = box->addButton(buttons.at(i), role);
        made.append(button);
        if (i == defaultIndex)
            box->setDefaultButton(button);
        if (i == cancelIndex)
            box->setEscapeButton(button);
    }
    if (!onItsOwn || !over) {
        if (over)
            box->setWindowModality(Qt::WindowModal);
        const KeyboardOnceShown keys(box);
        box->exec();
    } else {
        // Neither Qt nor a window manager gives it the keyboard as it shows, nor later, until the
        // user turns to it.
        box->setWindowModality(Qt::NonModal); // a message box is made modal: keys to the window go on
        box->setAttribute(Qt::WA_ShowWithoutActivating);
        box->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        QEventLoop loop;
        QObject::connect(box, &QDialog::finished, &loop, &QEventLoop::quit);
        QObject::connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
        BoxToTurnTo turn(box, parent);
        box->show();
        loop.exec(QEventLoop::DialogExec);
    }
    const int chosen = box ? made.indexOf(box->clickedButton()) : -1;
    if (chosen >= 0)
        answer = buttons.at(chosen);
    else if (cancelIndex >= 0 && cancelIndex < buttons.size())
        answer = buttons.at(cancelIndex);
    s_shown.append({message, explanation, buttons, plain(answer), {}});
    return answer;
}

void UserMessages::holdMessages()
{
    s_holding = true;
}

void UserMessages::releaseMessages(bool show)
{
    s_holding = false;
    const QList<HeldMessage> held = std::exchange(s_held, {});
    for (const HeldMessage& m : held) {
        if (!show)
            logMessage(m); // the program ends locked: the log keeps them
        else if (s_testMode)
            UserMessages::show(m.parent, m.title, m.explanation, m.kind, m.about);
        else
            waitForAPauseToOpen(m); // opens once the user, just back, pauses
    }
    if (show && !s_testMode)
        openWaitingMessages();
}

void UserMessages::endWithoutWaiting()
{
    s_endingWithoutWaiting = true;
    logWaitingMessages();
    for (const QPointer<QMessageBox>& box : std::as_const(s_openMessages))
        if (box)
            box->done(0);
}

void UserMessages::waitForAnswersAgain()
{
    s_endingWithoutWaiting = false;
}

void UserMessages::setTestMode(bool on)
{
    s_testMode = on;
}

bool UserMessages::testMode()
{
    return s_testMode;
}

void UserMessages::queueAnswer(const QString& caption)
{
    s_answers.append(caption);
}

void UserMessages::whileNextQuestionOpen(std::function<void()> work)
{
    s_whileOpen = std::move(work);
}

void UserMessages::whileNextMessageOpen(std::function<void()> work)
{
    s_whileMessageOpen = std::move(work);
}

QList<UserMessages::Shown> UserMessages::shown()
{
    return s_shown;
}

UserMessages::Shown UserMessages::lastShown()
{
    return s_shown.isEmpty() ? Shown{} : s_shown.last();
}

void UserMessages::clearShown()
{
    s_shown.clear();
    s_answers.clear();
    s_whileOpen = {};
    s_whileMessageOpen = {};
    s_beeps = 0;
    s_holding = false;
    s_held.clear();
    s_waiting.clear();
    for (NoticeArea* area : NoticeArea::all())
        while (!area->notices().isEmpty())
            area->closeNotice(0);
    for (const QPointer<QMessageBox>& box : std::exchange(s_openMessages, {}))
        if (box)
            box->done(0);
}

int UserMessages::questionsWaiting()
{
    return s_questionsWaiting;
}

int UserMessages::beepCount()
{
    return s_beeps;
}
