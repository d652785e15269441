#pragma once

#include "platform/Clock.h"

#include <chrono>

// A clock that stands still until a test moves it. Installs itself as the program's clock
// while it lives.
class FakeClock : public Clock
{
public:
    explicit FakeClock(const QDateTime& start = QDateTime(QDate(2026, 6, 15), QTime(12, 0)));
    ~FakeClock() override;

    QDateTime now() const override { return m_now; }
    void set(const QDateTime& when) { m_now = when; }
    void advance(std::chrono::milliseconds by) { m_now = m_now.addMSecs(by.count()); }
    void advanceDays(int days) { m_now = m_now.addDays(days); }

private:
    QDateTime m_now;
};

// The user pauses in typing and clicking, as long as what waits for a pause (the autosave, a message
// or read that comes on its own) waits: a FakeClock in use is moved on, the real one waited for.
void pauseTyping();
