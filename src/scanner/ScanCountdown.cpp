/*
 * Counts a scan interval down in seconds: start sets it from minutes, step takes one second off
 * and reports reaching zero, and textFor formats seconds as hours:minutes:seconds.
 */
#include "scanner/ScanCountdown.h"

bool ScanCountdown::start(qint64 minutes)
{
    m_left = minutes >= 1 ? minutes * 60 : 0;
    return m_left > 0;
}

bool ScanCountdown::step()
{
    if (m_left <= 0)
        return false;
    --m_left;
    return m_left == 0;
}

QString ScanCountdown::textFor(qint64 seconds)
{
    const qint64 hours = seconds / 3600;
    const int minutes = int(seconds / 60 % 60);
    const int secs = int(seconds % 60);
    return QStringLiteral("in %1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'));
}
