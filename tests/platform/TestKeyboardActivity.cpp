#include "platform/KeyboardActivity.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <optional>

// Whether what opens now answers the user: only in the event loop their key, click or request
// came in, and for a request carried to a later answer, only while nothing was typed since.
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
};

QTEST_MAIN(TestKeyboardActivity)

#include "TestKeyboardActivity.moc"
