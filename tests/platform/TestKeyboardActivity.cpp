#include "platform/KeyboardActivity.h"
#include "support/FakeClock.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <optional>

// Whether what opens now answers the user: only in the event loop their key, click or request
// came in, and for a request carried to a later answer, only while nothing was typed since.
// Where the user stands after their last input: between two words, or in the middle of one.
class TestKeyboardActivity : public QObject
{
    Q_OBJECT

    // Whether the user counts as answered from inside a loop run on top of the current one, as a
    // chooser's or a question's is.
    static bool answeringInANestedLoop()
    {
        bool answering = true;
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            answering = KeyboardActivity::answeringTheUser();
            loop.quit();
        });
        loop.exec();
        return answering;
    }

private Q_SLOTS:
    void testARequestAnswersOnlyInItsOwnLoop()
    {
        QVERIFY(!KeyboardActivity::answeringTheUser());
        {
            const KeyboardActivity::UserRequest request;
            QVERIFY(KeyboardActivity::answeringTheUser());
            QVERIFY(!answeringInANestedLoop());
            // Back from the nested loop, the request's own work goes on answering the user.
            QVERIFY(KeyboardActivity::answeringTheUser());
        }
        QVERIFY(!KeyboardActivity::answeringTheUser());
    }

    void testAKeyAnswersOnlyInItsOwnLoop()
    {
        QLineEdit field;
        bool inItsLoop = false;
        std::optional<bool> nested;
        connect(&field, &QLineEdit::textEdited, this, [&] {
            inItsLoop = KeyboardActivity::answeringTheUser();
            nested = answeringInANestedLoop();
        });
        QTest::keyClick(&field, Qt::Key_A);
        QVERIFY(inItsLoop);
        QCOMPARE(nested, std::optional<bool>(false));
    }

    void testAMenuChoiceAnswersWhereTheMenuWasOpened_data()
    {
        QTest::addColumn<bool>("byKeys");
        QTest::newRow("by mouse") << false;
        QTest::newRow("by keys") << true;
    }

    void testAMenuChoiceAnswersWhereTheMenuWasOpened()
    {
        // A popup menu runs its own loop, and the command chosen runs once it has returned: it
        // answers the user as its shortcut would. A chooser or question it opens runs a loop of
        // its own, where what comes answers nobody.
        QFETCH(bool, byKeys);
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QMenu menu(&window);
        menu.addAction(QStringLiteral("Other"));
        QAction* chosenItem = menu.addAction(QStringLiteral("Delete"));
        QTimer::singleShot(0, &menu, [&menu, chosenItem, byKeys] {
            if (byKeys) {
                QTest::keyClick(&menu, Qt::Key_Down);
                QTest::keyClick(&menu, Qt::Key_Down);
                QTest::keyClick(&menu, Qt::Key_Return);
            } else {
                const QPoint at = menu.actionGeometry(chosenItem).center();
                QTest::mouseMove(&menu, at);
                QTest::mouseClick(&menu, Qt::LeftButton, {}, at);
            }
        });
        QTimer::singleShot(5000, &menu, &QMenu::close); // bounded, should the choice not come
        const QAction* chosen = menu.exec(window.mapToGlobal(QPoint(10, 10)));
        QCOMPARE(chosen, chosenItem);
        QVERIFY(KeyboardActivity::answeringTheUser());
        QVERIFY(!answeringInANestedLoop());
        // The command's own work goes on answering the user once the question has closed...
        QVERIFY(KeyboardActivity::answeringTheUser());
        // ...until the event loop the menu was opened from runs again.
        QTRY_VERIFY(!KeyboardActivity::answeringTheUser());
    }

    void testALaterAnswerIsTheUsersUntilTheyTypeAgain_data()
    {
        QTest::addColumn<bool>("typedSince");
        QTest::addColumn<bool>("answering");
        QTest::newRow("nothing typed since") << false << true;
        QTest::newRow("a key since") << true << false;
    }

    void testALaterAnswerIsTheUsersUntilTheyTypeAgain()
    {
        QFETCH(bool, typedSince);
        QFETCH(bool, answering);
        QLineEdit field;
        std::optional<KeyboardActivity::Asked> asked;
        connect(&field, &QLineEdit::textEdited, this, [&] {
            if (!asked)
                asked = KeyboardActivity::askedNow();
        });
        QTest::keyClick(&field, Qt::Key_A);
        QVERIFY(asked);
        QTRY_VERIFY(!KeyboardActivity::answeringTheUser()); // the key has been handled
        if (typedSince)
            QTest::keyClick(&field, Qt::Key_B);
        QTRY_VERIFY(!KeyboardActivity::answeringTheUser());

        const KeyboardActivity::UserRequest later(*asked);
        QCOMPARE(KeyboardActivity::answeringTheUser(), answering);
        // Asked for by nobody, it answers nobody.
        const KeyboardActivity::UserRequest onItsOwn{KeyboardActivity::Asked{}};
        QCOMPARE(KeyboardActivity::answeringTheUser(), answering);
    }

    void testBetweenWords_data()
    {
        // After "ab" typed into the first field: one more input, then a wait.
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<bool>("betweenWords");
        QTest::newRow("a letter") << "x" << 0 << false;
        QTest::newRow("a digit, slowly as within a word") << "7" << 1000 << false;
        QTest::newRow("a letter, then a short gap") << "x" << int(KeyboardActivity::ShortGapMs) << true;
        QTest::newRow("space") << "space" << 0 << true;
        QTest::newRow("Tab") << "tab" << 0 << true;
        QTest::newRow("Return") << "return" << 0 << true;
        QTest::newRow("Backspace mends the word") << "backspace" << 0 << false;
        QTest::newRow("Shift alone leaves it as it was") << "shift" << 0 << false;
        QTest::newRow("a click") << "click" << 0 << true;
        QTest::newRow("the keyboard moved to another field") << "focus" << 0 << true;
    }

    void testBetweenWords()
    {
        QFETCH(QString, input);
        QFETCH(int, waitMs);
        QFETCH(bool, betweenWords);
        FakeClock clock;
        QWidget window;
        auto* first = new QLineEdit(&window);
        auto* second = new QLineEdit(&window);
        second->move(0, 40);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        first->setFocus();
        QTRY_VERIFY(first->hasFocus());

        QTest::keyClicks(first, QStringLiteral("ab"));
        QVERIFY(!KeyboardActivity::betweenWords());
        if (input == QLatin1String("space"))
            QTest::keyClick(first, Qt::Key_Space, Qt::NoModifier);
        else if (input == QLatin1String("tab"))
            QTest::keyClick(first, Qt::Key_Tab);
        else if (input == QLatin1String("return"))
            QTest::keyClick(first, Qt::Key_Return);
        else if (input == QLatin1String("backspace"))
            QTest::keyClick(first, Qt::Key_Backspace);
        else if (input == QLatin1String("shift"))
            QTest::keyClick(first, Qt::Key_Shift, Qt::ShiftModifier);
        else if (input == QLatin1String("click"))
            QTest::mouseClick(first, Qt::LeftButton);
        else if (input == QLatin1String("focus"))
            second->setFocus(Qt::OtherFocusReason);
        else
            QTest::keyClicks(first, input);
        clock.advance(std::chrono::milliseconds(waitMs));
        QCOMPARE(KeyboardActivity::betweenWords(), betweenWords);
    }
};

QTEST_MAIN(TestKeyboardActivity)

#include "TestKeyboardActivity.moc"
