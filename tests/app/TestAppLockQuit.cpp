#include "app/AppLockFixture.h"
#include "prefs/winPrefs.h"
#include "scanner/winTest.h"
#include "store/CloseRequest.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

using namespace std::chrono_literals;

// The login's Quit and a logout at the idle lock, met where something refuses or asks: a quit that
// Preferences refuse brings the login back at once, and the question a quit asks (the scanner's)
// has the keys as it shows.
class TestAppLockQuit : public QObject, private AppLockFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpRun(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void testRefusedQuitAtTheLockBringsTheLoginBack_data()
    {
        QTest::addColumn<QString>("manager"); // empty: no window manager
        QTest::addColumn<End>("end");
        for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            const QString name = manager.isEmpty() ? QStringLiteral("no window manager") : manager;
            QTest::newRow(qPrintable(name + QStringLiteral(", Quit"))) << manager << End::QuitButton;
            QTest::newRow(qPrintable(name + QStringLiteral(", Escape"))) << manager << End::Escape;
            QTest::newRow(qPrintable(name + QStringLiteral(", logout"))) << manager << End::Logout;
        }
    }

    void testRefusedQuitAtTheLockBringsTheLoginBack()
    {
        // Preferences hold a time-out that cannot be read, and their refusal is up when the idle
        // lock comes. The login's Quit, or a logout that allows a question, is refused by
        // Preferences: the program stays, and the login is back at once with the keyboard (a
        // logout leaves it where it was). Behind the login nobody sees the refusal, so the log says
        // why the quit was called off. After the password and the refusal's OK, Preferences put
        // right store what was set in them, and open again.
        QFETCH(QString, manager);
        QFETCH(End, end);
        winMain* w = openUnlocked(manager);
        QVERIFY(w);
        App::instance()->_applePreferences_Action();
        QPointer<winPrefs> prefs = winPrefs::current();
        QVERIFY(prefs);
        QVERIFY(XKeys::activate(prefs));
        const bool update = !Globals::checkForUpdate;
        prefs->btnAutoUpdate()->setChecked(update);
        prefs->fldTimeOutWait()->setText(QStringLiteral("abc"));
        const QString title = winPrefs::timeoutProblemTitle();
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("The quit was called off at the lock screen, where nobody can "
                                                       "be asked: %1 (Preferences)")
                                            .arg(title)));

        QPointer<winLogin> first;
        QString after; // what came after the refused Quit
        QString atTheEnd; // what was on the screen as the login was told to end the program
        bool marked = true;
        Steps script({
            {QStringLiteral("the refusal shown"), [&] { return OnScreen::boxesShown(title).size() == 1; }},
            idleLock(w),
            {QStringLiteral("the first login with the keyboard"),
             [&] {
                 if (!loginTakesKeys())
                     return false;
                 first = winLogin::current();
                 // From a call of its own: the login that comes back waits there, and the steps go on.
                 QTimer::singleShot(0, this, [this, end, &atTheEnd] {
                     atTheEnd = OnScreen::scene();
                     endBy(end);
                 });
                 return true;
             }},
            // Another login, with the keyboard, and no idle time passed meanwhile.
            {QStringLiteral("another login with the keyboard"), [&] {
                // The first login still up is looked at no further: the next one may come while
                // a look at the keyboard waits for the window manager, and would run its loop
                // inside this step.
                if ((end != End::Logout && first && winLogin::current() == first.data()) || !loginTakesKeys())
                    return false;
                after = QStringLiteral("locked %1, shown %2, quitting %3")
                            .arg(w->isLocked())
                            .arg(w->isVisible())
                            .arg(App::instance()->isQuitting());
                marked = w->dontSaveData;
                XKeys::type(QStringLiteral("Secret"));
                XKeys::key(QStringLiteral("Return"));
                return true;
            }},
            {QStringLiteral("the unlock"), [&] { return !w->isLocked() && !winLogin::current(); }},
            [&] {
                for (QMessageBox* box : OnScreen::boxesShown(title))
                    box->accept();
                return true;
            },
        });
        XKeys::closeWindow(prefs);
        const bool done = script.finish();
        QVERIFY2(done, qPrintable(script.where() + QStringLiteral("; as the login was told to end: ") + atTheEnd));
        QCOMPARE(after, QStringLiteral("locked 1, shown 1, quitting 0"));
        QVERIFY(!marked);
        QVERIFY(prefs && prefs->isVisible());

        prefs->fldTimeOutWait()->setText(QStringLiteral("4.5"));
        XKeys::closeWindow(prefs);
        QTRY_VERIFY(!winPrefs::current());
        QCOMPARE(Globals::checkForUpdate, update);
        QCOMPARE(Globals::timeOutWait, 4.5);
        App::instance()->_applePreferences_Action();
        QVERIFY(winPrefs::current());
        // Preferences go with the run at the cleanup.
    }

    void testScannerQuestionOfTheLoginsQuitTakesItsKeys_data()
    {
        QTest::addColumn<QString>("manager"); // empty: no window manager
        QTest::addColumn<QString>("key");
        for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            const QString name = manager.isEmpty() ? QStringLiteral("no window manager") : manager;
            QTest::newRow(qPrintable(name + QStringLiteral(", Escape"))) << manager << QStringLiteral("Escape");
            QTest::newRow(qPrintable(name + QStringLiteral(", Return"))) << manager << QStringLiteral("Return");
        }
    }

    void testScannerQuestionOfTheLoginsQuitTakesItsKeys()
    {
        // The interval scanner is on and its window open when the idle lock comes. The login's
        // Quit asks whether to stop scanning: the question has the keyboard as it shows, and its
        // keys answer it. Escape keeps scanning (the login is back, and the password opens the
        // window); Return quits.
        QFETCH(QString, manager);
        QFETCH(QString, key);
        winMain* w = openUnlocked(manager);
        QVERIFY(w);
        Globals::autoScan = true;
        QTimer::singleShot(0, w, [w] { w->scanner()->showWithin(w); });
        const bool quits = key == QLatin1String("Return");

        QPointer<QMessageBox> question;
        QString keyboardAt; // where the keyboard was as the key was pressed
        QElapsedTimer shown;
        QList<Steps::Step> steps{
            {QStringLiteral("the scanner window with the keyboard"),
             [w] { return w->scanner()->isVisible() && w->scanner()->isActiveWindow(); }},
            idleLock(w),
            {QStringLiteral("the login with the keyboard"),
             [this] {
                 if (!loginHasTheKeyboard())
                     return false;
                 // From a call of its own: the question it brings waits there, and the steps go on.
                 QTimer::singleShot(0, this, [this] { endBy(End::QuitButton); });
                 return true;
             }},
            {QStringLiteral("the scanner's question"),
             [&] {
                 const QList<QMessageBox*> boxes = OnScreen::boxesShown(CloseRequest::scannerQuestion());
                 if (boxes.isEmpty() || !QTest::qWaitForWindowExposed(boxes.first(), 0))
                     return false;
                 question = boxes.first();
                 shown.start();
                 return true;
             }},
            // Read for a moment first, as a user does.
            {QStringLiteral("a look at the question"),
             [&] {
                 if (shown.elapsed() < 500)
                     return false;
                 keyboardAt = OnScreen::scene();
                 XKeys::key(key);
                 return true;
             }},
        };
        // Quit ends the program's loop, which runs the steps: its exit code tells.
        if (!quits)
            steps << Steps::Step(QStringLiteral("the question answered by the key"), [&] { return !question; })
                  << Steps::Step(QStringLiteral("the login back with the keyboard"), [] {
                         return loginHasTheKeyboard();
                     })
                  << unlockAndEnd(w);
        Steps script(steps);
        bool gaveUp = false;
        const int code = runTheProgram(&gaveUp);
        QVERIFY2(!gaveUp, qPrintable(script.where() + QStringLiteral("; at the key: ") + keyboardAt));
        QVERIFY2(script.done(), qPrintable(script.where() + QStringLiteral("; at the key: ") + keyboardAt));
        QCOMPARE(code, quits ? 0 : CalledOff);
        if (!quits)
            QVERIFY(!w->isLocked());
    }
};

int main(int argc, char* argv[])
{
    return runAppLockTest<TestAppLockQuit>(argc, argv);
}
#include "TestAppLockQuit.moc"
