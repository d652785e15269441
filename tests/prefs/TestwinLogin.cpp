/*
 * Tests the password window that keeps a locked library shut, opened over a plain parent widget
 * the way the main window opens it. The lock and its hashed password are set once in initTestCase
 * and hold for every test, while init and cleanup give each test a fresh home and parent and
 * delete any login window still current, so the next instance() builds a new one. Tests type into
 * fldPassword and click btnLogin, then read the outcome from the unlocked, quitChosen and finished
 * signals and from the window's accessors. The shake and wait timers are stepped by calling their
 * actions directly, so no test waits on real time.
 */
#include "store/Globals.h"
#include "platform/editFieldSelector.h"
#include "platform/ElidedLabel.h"
#include "platform/PasswordHash.h"
#include "platform/UserMessages.h"
#include "prefs/winLogin.h"
#include "support/TempHome.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// The login window is all that stands between a locked library and whoever sits at the
// computer: only the right password opens it, and every other way out is Quit.
class TestwinLogin : public QObject
{
    Q_OBJECT

private:
    // Made fresh in init and dropped in cleanup, after the parent widget, so nothing one test
    // writes reaches the next.
    std::unique_ptr<TempHome> m_home;
    // The parent the login window opens over; init shows it and waits until it is exposed, so
    // open() has a visible window to be modal to.
    std::unique_ptr<QWidget> m_main;

    // Shows the login window the way the main window does, without blocking the test.
    winLogin* showLogin()
    {
        // instance() hands back the window already up, as testLooksAsDesigned checks; open()
        // returns at once, unlike exec(), so the test can go on to drive the window.
        winLogin* login = winLogin::instance(m_main.get());
        login->open();
        // A null return makes each caller's QVERIFY fail, rather than letting it drive a window
        // that never appeared.
        if (!QTest::qWaitForWindowExposed(login))
            return nullptr;
        return login;
    }

    // Clearing first makes the attempt exactly the given text, whatever an earlier attempt left in
    // the field; an empty text gives a click on an empty field.
    static void typeAndUnlock(winLogin* login, const QString& text)
    {
        login->fldPassword()->clear();
        QTest::keyClicks(login->fldPassword(), text);
        QTest::mouseClick(login->btnLogin(), Qt::LeftButton);
    }

private Q_SLOTS:
    // Runs once for the whole class, so every test checks against this password;
    // testPlainPasswordOfAnOlderLibraryStillOpens puts the hash back when it is done.
    void initTestCase()
    {
        // Start values first, so no other global left from elsewhere changes how the window
        // behaves.
        Globals::resetToStartValues();
        Globals::restrictAccess = true;
        Globals::restrictPassword = PasswordHash::hash(QStringLiteral("Open Sesame"), 1000);
    }

    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_main = std::make_unique<QWidget>();
        m_main->resize(800, 500);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    }

    void cleanup()
    {
        // Deleting a window still up here is what lets the next test's showLogin() get a new
        // window with no attempts counted.
        if (winLogin* login = winLogin::current())
            delete login;
        m_main.reset();
        m_home.reset();
    }

    void testLooksAsDesigned()
    {
        // Modal to the whole program as the lock shows it (exec); open() here makes it window-modal.
        QCOMPARE(winLogin::instance(m_main.get())->windowModality(), Qt::ApplicationModal);
        winLogin* login = showLogin();
        QVERIFY(login);
        QCOMPARE(login->windowTitle(), QStringLiteral("Login"));
        QCOMPARE(login->size(), QSize(369, 128));
        QCOMPARE(login->parentWidget(), m_main.get());
        QCOMPARE(login->findChild<QLabel*>(QStringLiteral("StaticText1"))->text(),
                 QStringLiteral("This Domain Library Has Been Locked"));
        QCOMPARE(login->btnLogin()->text(), QStringLiteral("Unlock"));
        QCOMPARE(login->PushButton2()->text(), QStringLiteral("Quit"));
        QVERIFY(login->btnLogin()->isDefault());
        QCOMPARE(login->fldPassword()->echoMode(), QLineEdit::Password);
        // 87 is the field's resting left edge; the shake test expects it back at exactly this
        // position.
        QCOMPARE(login->fldPassword()->x(), 87);
        QCOMPARE(login->lblIncorrect()->text(), QStringLiteral("Incorrect Password"));
        QVERIFY(login->lblIncorrect()->isHidden());
        // The message sits inside the password field, so the geometry checked in
        // testMessagesShowWholeAndRed is relative to the field, not to the window.
        QCOMPARE(login->lblIncorrect()->parentWidget(), login->fldPassword());
        QVERIFY(login->fldPassword()->hasFocus());
        // One window only while it is up.
        QCOMPARE(winLogin::instance(m_main.get()), login);
    }

    void testMessagesShowWholeAndRed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("incorrect") << winLogin::incorrectText();
        QTest::newRow("wait") << winLogin::waitText();
    }

    void testMessagesShowWholeAndRed()
    {
        // Inside the password field, in its own red, whole: each message fits the label's room.
        QFETCH(QString, text);
        winLogin* login = showLogin();
        QVERIFY(login);
        auto* label = qobject_cast<ElidedLabel*>(login->lblIncorrect());
        QVERIFY(label);
        label->setText(text);
        // This geometry is relative to the password field; each message must fit all 255 px of the
        // label unelided, so shownText() equals the full text.
        QCOMPARE(label->geometry(), QRect(7, 3, 255, 16));
        QCOMPARE(label->palette().color(label->foregroundRole()), QColor(0xD8, 0x00, 0x00));
        QCOMPARE(label->shownText(), text);
        const int needed = QFontMetrics(label->font()).horizontalAdvance(text);
        QVERIFY2(needed <= label->textRoom(),
                 qPrintable(QStringLiteral("%1 px of %2").arg(needed).arg(label->textRoom())));
        QCOMPARE(label->textRoom(), 255);
    }

    void testRightPasswordUnlocksAndDiscardsTheWindow()
    {
        winLogin* login = showLogin();
        QVERIFY(login);
        QSignalSpy unlocked(login, &winLogin::unlocked);
        QSignalSpy quit(login, &winLogin::quitChosen);
        QSignalSpy finished(login, &QDialog::finished);
        // The guard turns null once the accepted window is deleted; QTRY_VERIFY keeps polling,
        // because the deletion may only happen later in the event loop.
        QPointer<winLogin> guard(login);

        typeAndUnlock(login, QStringLiteral("Open Sesame"));
        QCOMPARE(unlocked.count(), 1);
        QCOMPARE(quit.count(), 0);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(winLogin::current(), nullptr);
    }

    void testWrongPasswordsAreRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("wrong") << "Open Barley";
        QTest::newRow("other letter case") << "open sesame";
        QTest::newRow("empty") << "";
        // Typing the stored hash itself must not open the lock, so the check verifies the typed
        // text against the hash instead of comparing the two texts.
        QTest::newRow("the stored text itself") << Globals::restrictPassword;
    }

    void testWrongPasswordsAreRefused()
    {
        QFETCH(QString, typed);
        winLogin* login = showLogin();
        QVERIFY(login);
        QSignalSpy unlocked(login, &winLogin::unlocked);
        typeAndUnlock(login, typed);
        QCOMPARE(unlocked.count(), 0);
        QVERIFY(login->isVisible());
        QVERIFY(login->lblIncorrect()->isVisible());
        QCOMPARE(login->lblIncorrect()->text(), QStringLiteral("Incorrect Password"));
        // One failed attempt gives exactly one beep and one counted attempt, and starts the shake
        // timer.
        QCOMPARE(UserMessages::beepCount(), 1);
        QCOMPARE(login->attempts(), 1);
        // The whole wrong text is selected, so typing replaces it.
        QCOMPARE(login->fldPassword()->selectedText(), login->fldPassword()->text());
        QVERIFY(login->Timer1()->isActive());
    }

    void testShakeComesToRestAndHidesTheMessage()
    {
        winLogin* login = showLogin();
        QVERIFY(login);
        typeAndUnlock(login, QStringLiteral("nope"));
        // Two failures in a row give only one shake; the loop below counts its ticks.
        typeAndUnlock(login, QStringLiteral("nope again")); // a second failure starts no new shake
        QList<int> lefts;
        // Each tick is driven by hand; the cap of 100 stops an endless shake from hanging the
        // test.
        while (login->Timer1()->isActive() && lefts.size() < 100) {
            login->Timer1_Action();
            lefts << login->fldPassword()->x();
        }
        // 25 ticks in all; the first puts the field at 97, 10 px right of its rest at 87, and the
        // second brings it back there. The shake ends with the counter at 0 and the message
        // hidden.
        QCOMPARE(lefts.size(), 25);
        QCOMPARE(lefts.first(), 97);
        QCOMPARE(lefts.at(1), 87);
        QCOMPARE(login->fldPassword()->x(), 87);
        QCOMPARE(login->shakerCount(), 0);
        QVERIFY(login->lblIncorrect()->isHidden());
    }

    void testFourthFailureMakesTheUserWait()
    {
        winLogin* login = showLogin();
        QVERIFY(login);
        QSignalSpy unlocked(login, &winLogin::unlocked);
        for (int i = 0; i < 3; ++i)
            typeAndUnlock(login, QStringLiteral("guess"));
        // Three failures still leave Unlock usable.
        QVERIFY(login->btnLogin()->isEnabled());
        typeAndUnlock(login, QStringLiteral("guess"));
        // The fourth failure disables Unlock, starts the wait timer and sets the attempt count
        // back to 0.
        QVERIFY(!login->btnLogin()->isEnabled());
        QVERIFY(login->tmrWait()->isActive());
        QCOMPARE(login->attempts(), 0);

        // While waiting, even the right password and Return do nothing.
        login->fldPassword()->clear();
        QTest::keyClicks(login->fldPassword(), QStringLiteral("Open Sesame"));
        QTest::keyClick(login->fldPassword(), Qt::Key_Return);
        // The action is also called directly, so the test checks that the action itself refuses
        // during the wait, not only that the button is disabled.
        login->btnLogin_Action();
        QCOMPARE(unlocked.count(), 0);

        // The first wait tick shows the wait text in full. The loop then makes 29 more ticks, 30
        // in all, before Unlock comes back and the label returns to its hidden "Incorrect
        // Password".
        login->tmrWait_Action();
        QCOMPARE(login->lblIncorrect()->text(), QStringLiteral("Too many attempts - please wait\u2026"));
        QCOMPARE(qobject_cast<ElidedLabel*>(login->lblIncorrect())->shownText(), login->lblIncorrect()->text());
        QVERIFY(login->lblIncorrect()->isVisible());
        for (int i = 1; i < 30; ++i) {
            QVERIFY(!login->btnLogin()->isEnabled());
            login->tmrWait_Action();
        }
        QVERIFY(login->btnLogin()->isEnabled());
        QVERIFY(!login->tmrWait()->isActive());
        QVERIFY(login->lblIncorrect()->isHidden());
        QCOMPARE(login->lblIncorrect()->text(), QStringLiteral("Incorrect Password"));

        // The right password typed during the wait is still in the field, so Return alone now
        // unlocks.
        QTest::keyClick(login->fldPassword(), Qt::Key_Return);
        QCOMPARE(unlocked.count(), 1);
    }

    void testNextLockStartsAfresh()
    {
        winLogin* login = showLogin();
        QVERIFY(login);
        for (int i = 0; i < 3; ++i)
            typeAndUnlock(login, QStringLiteral("guess"));
        QPointer<winLogin> first(login);
        // Three failures, then the right password: the count must not carry over into the next
        // window.
        typeAndUnlock(login, QStringLiteral("Open Sesame"));
        QTRY_VERIFY(first.isNull());

        winLogin* again = showLogin();
        QVERIFY(again);
        QCOMPARE(again->attempts(), 0);
        QVERIFY(again->fldPassword()->text().isEmpty());
        QVERIFY(again->btnLogin()->isEnabled());
    }

    void testEveryWayOutIsQuit_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("Quit button") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("window closed") << 2;
    }

    void testEveryWayOutIsQuit()
    {
        QFETCH(int, way);
        winLogin* login = showLogin();
        QVERIFY(login);
        QSignalSpy unlocked(login, &winLogin::unlocked);
        QSignalSpy quit(login, &winLogin::quitChosen);
        QSignalSpy finished(login, &QDialog::finished);
        QTest::keyClicks(login->fldPassword(), QStringLiteral("Open Sesame")); // typed, but not confirmed
        // way 0 clicks Quit, way 1 presses Escape in the field, and way 2 closes the window. Each
        // must reject the dialog and signal quit, even with the right password typed.
        if (way == 0)
            QTest::mouseClick(login->PushButton2(), Qt::LeftButton);
        else if (way == 1)
            QTest::keyClick(login->fldPassword(), Qt::Key_Escape);
        else
            login->close();
        QCOMPARE(quit.count(), 1);
        QCOMPARE(unlocked.count(), 0);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));

        // A quit called off locks again at once: that must be a fresh window.
        QCOMPARE(winLogin::current(), nullptr);
        winLogin* again = winLogin::instance(m_main.get());
        QVERIFY(again != login);
        QCOMPARE(again->attempts(), 0);
        delete again;
    }

    void testPlainPasswordOfAnOlderLibraryStillOpens()
    {
        const QString hashed = Globals::restrictPassword;
        // Stored as plain text rather than a hash; it still has to open the lock, and with the
        // letter case matching exactly.
        Globals::restrictPassword = QStringLiteral("Plain Old");
        winLogin* login = showLogin();
        QVERIFY(login);
        QSignalSpy unlocked(login, &winLogin::unlocked);
        typeAndUnlock(login, QStringLiteral("plain old"));
        QCOMPARE(unlocked.count(), 0);
        typeAndUnlock(login, QStringLiteral("Plain Old"));
        QCOMPARE(unlocked.count(), 1);
        // Put back, because initTestCase set the hash once for all the tests that follow.
        Globals::restrictPassword = hashed;
    }
};

QTEST_MAIN(TestwinLogin)
#include "TestwinLogin.moc"
