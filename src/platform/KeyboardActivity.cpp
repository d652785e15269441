#include "platform/KeyboardActivity.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>

#include <algorithm>

namespace {

QPointer<KeyboardActivity> s_instance;

const QEvent::Type InputHandled = QEvent::Type(QEvent::registerEventType());

// From the start of the application on, so that the first key already counts.
void watchKeysFromTheStart()
{
    KeyboardActivity::instance();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchKeysFromTheStart)

KeyboardActivity::KeyboardActivity(QObject* parent)
    : QObject(parent)
{
    if (parent)
        parent->installEventFilter(this);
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

bool KeyboardActivity::quietForAPauseSince(qint64 from)
{
    return !keysStillComing() && nowMs() - from >= TypingPauseMs;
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
    const KeyboardActivity* activity = instance();
    // A window's own loop (a chooser, a question) runs on top of the one the key came in: what
    // arrives there (a lookup's end, a timer's) comes on its own, over a window the user types in.
    const int level = loopLevel();
    if (activity->m_answering && activity->m_answeringLoopLevel == level)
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

void KeyboardActivity::noteInput(bool act)
{
    if (act)
        ++m_input;
    m_answeringLoopLevel = loopLevel();
    if (m_answering)
        return;
    m_answering = true;
    // Cleared once the event loop runs again: by then the input has been handled, and whatever
    // opens next (a timer's, a watcher's, a lookup's answer) opens on its own. Ahead of the work
    // already queued: a lookup's end queued before the key came is no answer to it.
    QCoreApplication::postEvent(this, new QEvent(InputHandled), Qt::HighEventPriority);
}

void KeyboardActivity::customEvent(QEvent* event)
{
    if (event->type() == InputHandled)
        m_answering = false;
}

bool KeyboardActivity::eventFilter(QObject* watched, QEvent* event)
{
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
        noteInput(true);
        break;
    case QEvent::Close:
        // The window manager's close box, pressed by the user: what the close opens answers it.
        if (event->spontaneous())
            noteInput(true);
        break;
    case QEvent::Shortcut:
    case QEvent::MouseButtonRelease:
        noteInput(false);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
