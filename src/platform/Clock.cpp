/*
 * instance() returns the installed clock if there is one, else a static clock reading system time.
 */
#include "platform/Clock.h"

namespace {
Clock systemClock;
Clock* current = nullptr;
} // namespace

QDateTime Clock::now() const
{
    return QDateTime::currentDateTime();
}

Clock& Clock::instance()
{
    return current ? *current : systemClock;
}

void Clock::setInstance(Clock* clock)
{
    current = clock;
}
