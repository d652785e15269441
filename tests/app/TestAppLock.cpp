#include "app/AppLockFixture.h"
#include "prefs/winPrefs.h"

#include <QPointer>

using namespace std::chrono_literals;

// The idle lock of the real program, met through its login's own ways out. Whatever waits behind
// the lock (a question of a re-read, which waits for the unlock), the login's Quit, Escape and
// close box end the program there, saving what the lock saved and never over a library it could
// not read; and the window in front when the lock came is in front after the unlock.
class TestAppLock : public QObject, private AppLockFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpRun(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void testEveryEndEndsTheProgramAtTheLock_data()
    {
        endRows({
            {QStringLiteral("Quit"), End::QuitButton},
            {QStringLiteral("Escape"), End::Escape},
            {QStringLiteral("the login's close box"), End::LoginCloseBox},
        });
    }

    void testEveryEndEndsTheProgramAtTheLock() { endAtTheLock(); }

    void testWindowInFrontAtTheLockIsInFrontAfterTheUnlock_data()
    {
        QTest::addColumn<QString>("manager"); // empty: no window manager
        QTest::newRow("no window manager") << QString();
        QTest::newRow("icewm") << QStringLiteral("icewm");
        QTest::newRow("openbox") << QStringLiteral("openbox");
    }

    void testWindowInFrontAtTheLockIsInFrontAfterTheUnlock()
    {
        // Preferences are open in front of the main window, with the keyboard, when the idle lock
        // comes. The password is typed at the login: Preferences are in front again, as the X
        // server stacks the windows, and have the keyboard.
        QFETCH(QString, manager);
        winMain* w = openUnlocked(manager);
        QVERIFY(w);
        App::instance()->_applePreferences_Action();
        QPointer<winPrefs> prefs = winPrefs::current();
        QVERIFY(prefs);
        QVERIFY(XKeys::activate(prefs));
        QTRY_VERIFY(XWindows::isAbove(prefs, w));

        Steps script({
            [&] {
                // The idle lock, from the program's own loop.
                m_clock->advance(61s);
                QTimer::singleShot(0, w, [w] { w->run().idleTimer()->check(); });
                return true;
            },
            [&] {
                if (!loginHasTheKeyboard())
                    return false;
                XKeys::type(QStringLiteral("Secret"));
                XKeys::key(QStringLiteral("Return"));
                return true;
            },
            [&] { return !w->isLocked() && !winLogin::current(); },
        });
        QTRY_VERIFY_WITH_TIMEOUT(script.done(), 30000);
        QVERIFY(prefs && prefs->isVisible());
        QTRY_VERIFY(prefs->isActiveWindow());
        // What the window manager (or the server) does with the raise requests is done by now.
        XKeys::settle();
        QTest::qWait(300);
        QVERIFY(XWindows::isAbove(prefs, w));
        QVERIFY(prefs->isActiveWindow());
        // Preferences go with the run at the cleanup: a close here would be refused (the library
        // holds no scanner time-out) and leave its message up until the steps closed it.
    }
};

int main(int argc, char* argv[])
{
    return runAppLockTest<TestAppLock>(argc, argv);
}

#include "TestAppLock.moc"
