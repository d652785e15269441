/*
 * Wraps one QTimer in a three-mode interface: mode() reads the timer's activity and single-shot
 * flag back as off, single or multiple, and every timeout is re-emitted as fired.
 */
#include "platform/ModeTimer.h"

#include <QTimer>

ModeTimer::ModeTimer(QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &ModeTimer::fired);
}

int ModeTimer::mode() const
{
    if (!m_timer->isActive())
        return Off;
    return m_timer->isSingleShot() ? Single : Multiple;
}

void ModeTimer::setMode(int mode)
{
    // Any value but 1 or 2, negatives included, stops the timer, which then reads as off.
    if (mode != Single && mode != Multiple) {
        m_timer->stop();
        return;
    }
    m_timer->setSingleShot(mode == Single);
    m_timer->start();
}

int ModeTimer::period() const
{
    return m_timer->interval();
}

void ModeTimer::setPeriod(int milliseconds)
{
    m_timer->setInterval(qMax(0, milliseconds));
}

void ModeTimer::reset()
{
    if (m_timer->isActive())
        m_timer->start();
}
