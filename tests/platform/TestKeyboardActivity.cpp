#include "platform/KeyboardActivity.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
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
