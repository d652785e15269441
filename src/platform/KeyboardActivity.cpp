#include "platform/KeyboardActivity.h"

#include "platform/Clock.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <optional>

namespace {

QPointer<KeyboardActivity> s_instance;

const QEvent::Type InputHandled = QEvent::Type(QEvent::registerEventType());

// From the start of the application on, so that the first key already counts.
void watchKeysFromTheStart()
{
    KeyboardActivity::instance();
}

// Work the event loop itself hands out (a timer's, a socket's or a process's, a queued call),
// or the window system's: never a step of the command being handled.
bool comesFromTheLoop(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::Timer:
    case QEvent::SockAct:
    case QEvent::SockClose:
    case QEvent::MetaCall:
        return true;
    default:
        return event.spontaneous();
    }
}

// True for a key that ends a word, false for one that types or mends one; nothing for keys that
// do neither (Shift, arrows, shortcuts), which leave the user where they were.
std::optional<bool> endsAWord(const QKeyEvent& key)
{
    switch (key.key()) {
    case Qt::Key_Space:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return false;
    default:
        break;
    }
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    const QString text = key.text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return std::nullopt;
    return text.trimmed().isEmpty();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchKeysFromTheStart)

KeyboardActivity::KeyboardActivity(QObject* parent)
    : QObject(parent)
{
    if (parent)
        parent->installEventFilter(this);
    // Each turn of an event loop (at its start, and at its end where it waits), outside all the
    // work it hands out.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &KeyboardActivity::loopTurns);
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, &KeyboardActivity::loopTurns);
    }
}

KeyboardActivity* KeyboardActivity::instance()
{
    if (!s_instance)
        s_instance = new KeyboardActivity(QCoreApplication::instance());
    return s_instance;
}

qint64 KeyboardActivity::nowMs()
{
    return Clock::instance().now().toMSecsSinceEpoch();
}

bool KeyboardActivity::keysStillComing()
{
    const KeyboardActivity* activity = instance();
    if (!activity->m_anyKey)
        return false;
    // A clock set back (another test's clock, the system time moved) leaves no key in the future.
    const qint64 since = nowMs() - activity->m_lastKeyMs;
    return since >= 0 && since < TypingPauseMs;
}

bool KeyboardActivity::betweenWords()
{
    const KeyboardActivity* activity = instance();
    const qint64 since = nowMs() - activity->m_lastWordInputMs;
    // A clock set back counts as no gap.
    return activity->m_atWordBreak || since >= ShortGapMs;
}

void KeyboardActivity::noteKey()
{
    KeyboardActivity* activity = instance();
    activity->m_lastKeyMs = nowMs();
    activity->m_anyKey = true;
    emit activity->keyNoted();
}

void KeyboardActivity::forgetKeys()
{
    instance()->m_anyKey = false;
}

int KeyboardActivity::loopLevel()
{
    return QThread::currentThread()->loopLevel();
}

bool KeyboardActivity::answeringTheUser()
{
    KeyboardActivity* activity = instance();
    // A window's own loop (a chooser, a question) runs on top of the one the key came in: what
    // arrives there (a lookup's end, a timer's) comes on its own, over a window the user types in.
    const int level = loopLevel();
    activity->forgetEndedLoops(level);
    if (activity->m_answeringLoops.contains(level))
        return true;
    return std::any_of(
        activity->m_userRequests.cbegin(), activity->m_userRequests.cend(), [level](const UserRequest* request) {
            return request->m_counts && request->m_loopLevel == level;
        });
}

bool KeyboardActivity::Asked::stillCurrent() const
{
    return m_byTheUser && m_input == instance()->m_input;
}

KeyboardActivity::Asked KeyboardActivity::askedNow()
{
    Asked asked;
    asked.m_input = instance()->m_input;
    asked.m_byTheUser = answeringTheUser();
    return asked;
}

KeyboardActivity::UserRequest::UserRequest()
    : m_loopLevel(loopLevel())
{
    instance()->m_userRequests.append(this);
}

KeyboardActivity::UserRequest::UserRequest(const Asked& asked)
    : UserRequest()
{
    m_counts = asked.stillCurrent();
}

KeyboardActivity::UserRequest::~UserRequest()
{
    instance()->m_userRequests.removeOne(this);
}

void KeyboardActivity::noteInput(bool act, const QObject* watched)
{
    if (act)
        ++m_input;
    answerIn(loopLevel());
    // A popup menu runs a loop of its own, and what was chosen in it runs in the loop it was
    // opened from once the menu has closed: the user's choice, as its shortcut would be.
    if (qobject_cast<const QMenu*>(watched))
        answerIn(m_menuLoopLevel);
    endAnswersLater();
}

void KeyboardActivity::answerIn(int level)
{
    if (!m_answeringLoops.contains(level))
        m_answeringLoops.append(level);
}

void KeyboardActivity::endAnswersLater()
{
    if (m_endPosted)
        return;
    m_endPosted = true;
    // Ended once the event loop runs again: by then the input has been handled, and whatever
    // opens next (a timer's, a watcher's, a lookup's answer) opens on its own. Ahead of the work
    // already queued: a lookup's end queued before the key came is no answer to it.
    QCoreApplication::postEvent(this, new QEvent(InputHandled), Qt::HighEventPriority);
}

void KeyboardActivity::forgetEndedLoops(int level)
{
    // A loop deeper than the one running now has ended (a popup menu's): a loop opened next at
    // that depth (a chooser, a question) is another, and answers nobody yet.
    m_answeringLoops.removeIf([level](int answering) { return answering > level; });
    if (m_answeringLoops.isEmpty())
        m_endBelowLevel = 0;
}

void KeyboardActivity::endAnswers()
{
    // The loop turning and the ones above it are done with the input; a loop below it is still
    // handling it (a menu's choice, run once the menu's loop returns), and is seen to the next
    // time it runs.
    const int level = loopLevel();
    m_answeringLoops.removeIf([level](int answering) { return answering >= level; });
    m_endBelowLevel = m_answeringLoops.isEmpty() ? 0 : level;
}

void KeyboardActivity::loopTurns()
{
    // Back in a loop below the one that ended the answer, which is done with the input now.
    if (m_endBelowLevel > 0 && loopLevel() < m_endBelowLevel)
        endAnswers();
}

void KeyboardActivity::noteWordBreak(bool atBreak)
{
    m_atWordBreak = atBreak;
    m_lastWordInputMs = nowMs();
}

void KeyboardActivity::noteWordBreaks(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
        if (const std::optional<bool> ends = endsAWord(static_cast<const QKeyEvent&>(event)))
            noteWordBreak(*ends);
        else
            m_lastWordInputMs = nowMs();
        break;
    case QEvent::InputMethod: {
        const QString text = static_cast<const QInputMethodEvent&>(event).commitString();
        if (!text.isEmpty())
            noteWordBreak(text.back().isSpace());
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        noteWordBreak(true);
        break;
    case QEvent::FocusIn:
        // The keyboard moved to another control (a popup's passing focus is no field left).
        if (static_cast<const QFocusEvent&>(event).reason() != Qt::PopupFocusReason)
            noteWordBreak(true);
        break;
    default:
        break;
    }
}

void KeyboardActivity::customEvent(QEvent* event)
{
    if (event->type() == InputHandled) {
        m_endPosted = false;
        endAnswers();
    }
}

bool KeyboardActivity::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_answeringLoops.isEmpty()) {
        const int level = loopLevel();
        forgetEndedLoops(level);
        // Back in a loop below the one that ended the answer: that loop's answer ends as it turns.
        if (m_endBelowLevel > 0 && level < m_endBelowLevel) {
            m_endBelowLevel = 0;
            if (comesFromTheLoop(*event))
                endAnswers();
            else
                endAnswersLater(); // maybe the command chosen, running on
        }
    }
    // Each key reaches the window first, then its control: noted once, at the control.
    if (watched->isWidgetType())
        noteWordBreaks(*event);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: // a key that is a shortcut comes as this alone
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Noted as it reaches a control, not as it reaches the control's window before that. A
        // click is the user's next step begun: what waits for a pause waits for it as for a key.
        if (watched->isWidgetType() && event->type() != QEvent::ShortcutOverride)
            noteKey();
        noteInput(true, watched);
        break;
    case QEvent::Close:
        // The window manager's close box, pressed by the user: what the close opens answers it.
        if (event->spontaneous())
            noteInput(true, watched);
        break;
    case QEvent::Shortcut:
    case QEvent::MouseButtonRelease:
        noteInput(false, watched);
        break;
    case QEvent::Show:
        // A menu opening, not a submenu of one already open (a popup joins the open ones only
        // once it has shown).
        if (qobject_cast<const QMenu*>(watched) && !QApplication::activePopupWidget())
            m_menuLoopLevel = loopLevel();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
