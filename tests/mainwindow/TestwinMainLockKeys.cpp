#include "TestwinMainRunFixture.h"

#include "platform/Canvas.h"
#include "store/IdleTimer.h"
#include "support/FakeClock.h"
#include "support/OtherXClient.h"
#include "support/TempHome.h"
#include "support/XKeys.h"
#include "support/XServer.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

// The idle lock comes while the user types in another program beside the window (a terminal, a
// window of another X client), with and without a window manager: the keys stay with that program,
// and the login takes the keyboard only once the user comes back to the window.
class TestwinMainLockKeys : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!XKeys::available())
            QSKIP("no X server (Xvfb) to send real keys through");
        m_home = std::make_unique<TempHome>();
        m_clock = std::make_unique<FakeClock>();
        m_start = RunStart{};
        UserMessages::clearShown();
    }

    void cleanup()
    {
        delete m_window.data();
        QTRY_VERIFY(!winLogin::current());
        m_clock.reset();
        m_home.reset();
    }

    void testIdleLoginLeavesAnotherProgramsKeys_data()
    {
        QTest::addColumn<QString>("manager"); // empty: no window manager
        QTest::addColumn<bool>("otherHasKeys");
        QTest::newRow("no window manager") << QString() << true;
        QTest::newRow("icewm") << QStringLiteral("icewm") << true;
        QTest::newRow("openbox") << QStringLiteral("openbox") << true;
        QTest::newRow("our window has the keyboard") << QString() << false;
        QTest::newRow("our window has the keyboard, icewm") << QStringLiteral("icewm") << false;
    }

    void testIdleLoginLeavesAnotherProgramsKeys()
    {
        QFETCH(QString, manager);
        QFETCH(bool, otherHasKeys);
        std::unique_ptr<WindowManager> wm;
        if (!manager.isEmpty()) {
            wm = std::make_unique<WindowManager>(manager);
            if (!wm->running())
                QSKIP(qPrintable(manager + QStringLiteral(" is not installed or did not start")));
        }
        writeLockedLibrary();
        {
            // The start's login, given the password; gone before the idle lock's comes.
            LoginDriver first({LoginDriver::type(QStringLiteral("Secret"))});
            m_window = m_start.open();
        }
        winMain* w = m_window;
        QVERIFY(!w->isLocked());
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));

        // The terminal beside the window, below it on the screen.
        const QRect frame = w->frameGeometry();
        OtherXClient terminal(QRect(frame.left(), frame.bottom() + 40, 400, 120));
        QVERIFY(terminal.isOpen());
        if (otherHasKeys) {
            terminal.takeFocus();
            QTRY_VERIFY(terminal.hasFocus());
            QTRY_VERIFY(!QGuiApplication::focusWindow());
            XKeys::type(QStringLiteral("make"));
            QTRY_COMPARE(terminal.typed(), QStringLiteral("make"));
        }

        // What the login met, and what came of the keys typed while it was up.
        bool activeAtOnce = true;
        bool terminalKept = false;
        QString inPassword = QStringLiteral("not asked");
        int attempts = -1;
        bool incorrectShown = true;
        bool activeOnReturn = false;
        bool passwordFocused = false;
        LoginDriver second({
            [&](winLogin* login) {
                QVERIFY(QTest::qWaitForWindowExposed(login));
                if (!otherHasKeys) {
                    QTRY_VERIFY(login->isActiveWindow());
                    return;
                }
                // No event tells that the keyboard did not move: a window manager is given a
                // moment to move it.
                QTest::qWait(300);
                XKeys::settle();
                activeAtOnce = login->isActiveWindow();
                terminalKept = terminal.hasFocus();
                // Still typing there, the line ended with Return, as a held key's repeats come.
                XKeys::type(QStringLiteral(" all\n"));
                QTRY_COMPARE(terminal.typed(), QStringLiteral("make all\n"));
                inPassword = login->fldPassword()->text();
                attempts = int(login->attempts());
                incorrectShown = login->lblIncorrect()->isVisible();
                // The user comes back: a click on the window.
                XKeys::click(w->cnvLock(), w->cnvLock()->rect().center());
            },
            [&](winLogin* login) {
                QTRY_VERIFY(login->isActiveWindow());
                activeOnReturn = true;
                QTRY_VERIFY(login->fldPassword()->hasFocus());
                passwordFocused = true;
                XKeys::type(QStringLiteral("Secret"));
                XKeys::key(QStringLiteral("Return"));
            },
        });
        m_clock->advance(61s);
        w->run().idleTimer()->check(); // the idle lock; returns once unlocked
        QCOMPARE(second.loginsSeen, 1);
        QVERIFY(!w->isLocked());
        QVERIFY(activeOnReturn);
        QVERIFY(passwordFocused);
        if (otherHasKeys) {
            QVERIFY(!activeAtOnce);
            QVERIFY(terminalKept);
            QCOMPARE(inPassword, QString());
            QCOMPARE(attempts, 0);
            QVERIFY(!incorrectShown);
            QCOMPARE(terminal.typed(), QStringLiteral("make all\n"));
        } else {
            QCOMPARE(terminal.typed(), QString());
        }
    }

private:
    // A library with the access lock on (password "Secret") and the lock after a minute of rest.
    void writeLockedLibrary()
    {
        winMain* w = m_start.open();
        addDomain(w, QStringLiteral("locked.example"));
        Globals::restrictAccess = true;
        Globals::restrictPassword = QStringLiteral("Secret");
        Globals::requireReLogin = true;
        Globals::reLoginInterval = QStringLiteral("1 Minute");
        w->tmrWrite_Action();
        QVERIFY(QFileInfo::exists(Paths::libraryFile()));
        QVERIFY(!w->Event_CancelClose(true));
        delete w;
    }

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    RunStart m_start;
    QPointer<winMain> m_window;
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainLockKeys, QApplication>(argc, argv);
}

#include "TestwinMainLockKeys.moc"
