#pragma once

#include <QString>

// The time left until the next interval scan, counted down one second per step. An interval of
// m minutes runs out after exactly 60 * m steps; the text shows the true time left.
class ScanCountdown
{
public:
    // Starts again from the full interval; false (and stopped) when minutes is below 1.
    bool start(qint64 minutes);
    void stop() { m_left = 0; }
    bool isRunning() const { return m_left > 0; }

    // One second passes. True when that ran the countdown out (it is then stopped).
    bool step();

    qint64 secondsLeft() const { return m_left; }
    // "in H:MM:SS": hours without leading zeros, minutes and seconds with two digits.
    QString text() const { return textFor(m_left); }
    static QString textFor(qint64 seconds);

private:
    qint64 m_left = 0;
};
