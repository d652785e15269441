#include "platform/KeyboardActivity.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace {

QPointer<KeyboardActivity> s_instance;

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
}

void KeyboardActivity::forgetKeys()
{
    instance()->m_anyKey = false;
}

bool KeyboardActivity::eventFilter(QObject* watched, QEvent* event)
{
    // Noted as it reaches a control, not as it reaches the control's window before that: a filter
    // that asks first (a message's) still sees the time of the key before.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType())
        noteKey();
    return QObject::eventFilter(watched, event);
}
