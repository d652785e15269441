#include "store/IdleTimer.h"

#include "platform/Clock.h"
#include "platform/KeyboardActivity.h"
#include "store/Globals.h"
#include "store/ReLoginInterval.h"

#include <QEvent>
#include <QTimer>

namespace {
constexpr int DefaultPeriodMs = 1800000; // a new library's "30 Minutes"
} // namespace

IdleTimer::IdleTimer(QObject* parent)
    : QObject(parent)
    , m_poll(new QTimer(this))
{
    m_poll->setInterval(PollMs);
    // Looked at from the event loop, not inside the poll's own timer call: the lock it reports runs
    // the login window's loop there, and a timer whose call has not returned never fires again, so
    // the next lock would never come.
    connect(m_poll, &QTimer::timeout, this, &IdleTimer::check, Qt::QueuedConnection);
    // Someone typing is not idle, whichever window the keys go to and wherever the mouse is.
    connect(KeyboardActivity::instance(), &KeyboardActivity::keyNoted, this, &IdleTimer::restart);
}

IdleTimer::~IdleTimer() = default;

bool IdleTimer::armAfterLibraryRead()
{
    if (!Globals::requireReLogin || !Globals::restrictAccess)
        return false;
    const std::optional<int> period = ReLoginInterval::periodMs(Globals::reLoginInterval);
    if (!period)
        return false;
    arm(*period);
    return true;
}

void IdleTimer::applyPreferences()
{
    if (!Globals::requireReLogin || !Globals::restrictAccess) {
        stop();
        return;
    }
    // An unknown interval must not leave a meaningless period behind.
    const int period =
        ReLoginInterval::periodMs(Globals::reLoginInterval).value_or(m_periodMs > 0 ? m_periodMs : DefaultPeriodMs);
    arm(period);
}

void IdleTimer::arm(int periodMs)
{
    m_periodMs = periodMs;
    m_armed = true;
    m_lastActivity = Clock::instance().now();
    m_poll->start();
}

void IdleTimer::stop()
{
    m_armed = false;
    m_poll->stop();
}

void IdleTimer::watchMouseOver(QObject* target)
{
    if (target)
        target->installEventFilter(this);
}

void IdleTimer::restart()
{
    if (m_armed)
        m_lastActivity = Clock::instance().now();
}

void IdleTimer::check()
{
    if (!m_armed)
        return;
    const QDateTime now = Clock::instance().now();
    const qint64 idleMs = m_lastActivity.msecsTo(now);
    if (idleMs < 0) {
        // The system clock went back: count from now rather than stay unlocked for that long.
        m_lastActivity = now;
        return;
    }
    if (idleMs < m_periodMs)
        return;
    m_lastActivity = now;
    emit becameIdle();
}

bool IdleTimer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove)
        restart();
    return QObject::eventFilter(watched, event);
}
