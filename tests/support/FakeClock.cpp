/*
 * Installs a FakeClock as the program's clock while it lives; pauseTyping moves such a clock by
 * the typing pause, or with the real clock polls until keys stop.
 */
#include "support/FakeClock.h"

#include "platform/KeyboardActivity.h"

#include <QTest>

FakeClock::FakeClock(const QDateTime& start)
    : m_now(start)
{
    Clock::setInstance(this);
}

FakeClock::~FakeClock()
{
    Clock::setInstance(nullptr);
}

void pauseTyping()
{
    if (auto* fake = dynamic_cast<FakeClock*>(&Clock::instance()))
        fake->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs));
    else if (!QTest::qWaitFor([] { return !KeyboardActivity::keysStillComing(); },
                              int(KeyboardActivity::TypingPauseMs) * 2))
        qWarning("pauseTyping: keys were still coming after twice the typing pause");
}
