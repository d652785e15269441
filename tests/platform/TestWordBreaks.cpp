/*
 * Checks whether `WordBreaks::betweenWords` reports a break after "ab" is typed into a field,
 * followed by one more input and a wait on a `FakeClock`. Before each row, `init` builds a fresh
 * window with two fields and gives the first one the keyboard; after it, `cleanup` destroys the
 * window and then the clock.
 */
#include "platform/WordBreaks.h"
#include "support/FakeClock.h"

#include <QLineEdit>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

// Where the user stands after their last input: between two words, or in the middle of one.
class TestWordBreaks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The clock is made before the window and released after it in `cleanup`, so it outlives
        // every input the row sends.
        m_clock = std::make_unique<FakeClock>();
        m_window = std::make_unique<QWidget>();
        m_first = new QLineEdit(m_window.get());
        m_second = new QLineEdit(m_window.get());
        m_second->move(0, 40);
        m_window->show();
        m_window->activateWindow();
        // Key events only reach a field in the active window, so the test stops here if activation
        // fails.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_first->setFocus();
        // Focus is waited for, because typing before it arrives would go nowhere.
        QTRY_VERIFY(m_first->hasFocus());
    }

    void cleanup()
    {
        m_window.reset();
        m_clock.reset();
    }

    void testLastInput_data()
    {
        // After "ab" typed into the first field: one more input, then a wait.
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<bool>("betweenWords");
        QTest::newRow("a letter") << "x" << 0 << false;
        // A digit still counts as inside the word even after 1000 ms, while the letter row below
        // needs only a `ShortGapMs` wait to become a break.
        QTest::newRow("a digit, slowly as within a word") << "7" << 1000 << false;
        QTest::newRow("a letter, then a short gap") << "x" << int(WordBreaks::ShortGapMs) << true;
        QTest::newRow("space") << "space" << 0 << true;
        QTest::newRow("Tab") << "tab" << 0 << true;
        QTest::newRow("Return") << "return" << 0 << true;
        // Backspace edits the word rather than ending it, so the user stays inside it.
        QTest::newRow("Backspace mends the word") << "backspace" << 0 << false;
        // A modifier key pressed alone changes nothing: the state is still mid-word from "ab".
        QTest::newRow("Shift alone leaves it as it was") << "shift" << 0 << false;
        QTest::newRow("a click") << "click" << 0 << true;
        // Moving the focus to the second field is itself a break, with no key typed.
        QTest::newRow("the keyboard moved to another field") << "focus" << 0 << true;
    }

    void testLastInput()
    {
        QFETCH(QString, input);
        QFETCH(int, waitMs);
        QFETCH(bool, betweenWords);
        QTest::keyClicks(m_first, QStringLiteral("ab"));
        // Two letters in a row leave the user in the middle of a word, the baseline each row
        // starts from.
        QVERIFY(!WordBreaks::betweenWords());
        if (input == QLatin1String("space"))
            QTest::keyClick(m_first, Qt::Key_Space, Qt::NoModifier);
        else if (input == QLatin1String("tab"))
            QTest::keyClick(m_first, Qt::Key_Tab);
        else if (input == QLatin1String("return"))
            QTest::keyClick(m_first, Qt::Key_Return);
        else if (input == QLatin1String("backspace"))
            QTest::keyClick(m_first, Qt::Key_Backspace);
        else if (input == QLatin1String("shift"))
            QTest::keyClick(m_first, Qt::Key_Shift, Qt::ShiftModifier);
        else if (input == QLatin1String("click"))
            QTest::mouseClick(m_first, Qt::LeftButton);
        else if (input == QLatin1String("focus"))
            m_second->setFocus(Qt::OtherFocusReason);
        else
            QTest::keyClicks(m_first, input);
        // The wait is measured on the fake clock after the input; it is zero for most rows, so
        // only the input decides those.
        m_clock->advance(std::chrono::milliseconds(waitMs));
        QCOMPARE(WordBreaks::betweenWords(), betweenWords);
    }

private:
    // The test's own clock, made fresh in `init` and released in `cleanup`.
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<QWidget> m_window;
    // Typed into in every row; `m_second` below is only a target for focus.
    QLineEdit* m_first = nullptr;
    QLineEdit* m_second = nullptr;
};

QTEST_MAIN(TestWordBreaks)
#include "TestWordBreaks.moc"
