#pragma once

#include <QDate>
#include <QDateTime>

// The program's one source of "now". Expiry warnings, the idle lock, WHOIS ages and the
// calendar ask it; tests install a FakeClock and move time by hand.
class Clock
{
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const;
    QDate today() const { return now().date(); }

    // The clock in use; a system clock unless a test installed another.
    static Clock& instance();
    // Installs clock (not owned) as the program's clock; nullptr goes back to the system clock.
    static void setInstance(Clock* clock);
};
