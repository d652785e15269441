#include "app/AppLockFixture.h"
#include "prefs/winPrefs.h"
#include "scanner/winTest.h"
#include "store/CloseRequest.h"
#include "support/SmallDisk.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

#include <optional>

using namespace std::chrono_literals;

// The idle lock of the real program, met through its login's own ways out. Whatever waits behind
// the lock (a question of a re-read, which waits for the unlock), the login's Quit, Escape and
// close box end the program there, saving what the lock saved and never over a library it could
// not read; a change the lock could not save is not dropped at the login's Quit without a question;
// and the window in front when the lock came is in front after the unlock.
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
            idleLock(w),
            [&] {
                if (!loginHasTheKeyboard())
                    return false;
                XKeys::type(QStringLiteral("Secret"));
                XKeys::key(QStringLiteral("Return"));
                return true;
            },
            [&] { return !w->isLocked() && !winLogin::current(); },
        });
        QVERIFY_STEPS_DONE(script);
        QVERIFY(prefs && prefs->isVisible());
        QTRY_VERIFY(prefs->isActiveWindow());
        // What the window manager (or the server) does with the raise requests is done by now.
        XKeys::settle();
        QTest::qWait(300);
        QVERIFY(XWindows::isAbove(prefs, w));
        QVERIFY(prefs->isActiveWindow());
        // Preferences go with the run at the cleanup.
    }

    void testQuitAtTheLockAfterAFailedSaveAsks_data()
    {
        QTest::addColumn<QString>("manager"); // empty: no window manager
        QTest::addColumn<bool>("quitAnyway"); // the answer, else Cancel
        for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            const QString name = manager.isEmpty() ? QStringLiteral("no window manager") : manager;
            QTest::newRow(qPrintable(name + QStringLiteral(", Quit Anyway"))) << manager << true;
            QTest::newRow(qPrintable(name + QStringLiteral(", Cancel"))) << manager << false;
        }
    }

    void testQuitAtTheLockAfterAFailedSaveAsks()
    {
        // The library's folder has turned read-only; a domain is added, and the idle lock's save
        // fails. The login's Quit asks first, as File > Quit does, showing nothing of the library
        // behind the padlock. Quit Anyway ends the program; Cancel brings the login back, and after
        // the password the new domain is still there.
        QFETCH(QString, manager);
        QFETCH(bool, quitAnyway);
        winMain* w = openUnlocked(manager);
        QVERIFY(w);
        ReadOnlyFolder readOnly(Paths::libraryDir());
        if (!readOnly.mounted())
            QSKIP(qPrintable(readOnly.error()));
        const QByteArray before = fileBytes(Paths::libraryFile());
        addDomain(w, QStringLiteral("edited.example"));

        const auto shownQuestion = []() -> QMessageBox* {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
                    return box;
            return nullptr;
        };
        QPointer<QMessageBox> question;
        bool lockedBehindIt = false;
        QString asked;
        QList<Steps::Step> steps{
            idleLock(w),
            [] { return loginHasTheKeyboard(); },
            [&] {
                // From a call of its own: the question it brings waits there, and the steps go on.
                QTimer::singleShot(0, this, [this] { endBy(End::QuitButton); });
                return true;
            },
            [&] {
                question = shownQuestion();
                return question && question->isActiveWindow();
            },
            [&] {
                lockedBehindIt = w->isLocked() && !w->boxDomains()->isVisible() && !winLogin::current();
                asked = question->text() + QLatin1Char('\n') + question->informativeText();
                // From Cancel, the default, back to Quit Anyway.
                XKeys::key(quitAnyway ? QStringLiteral("shift+Tab") : QStringLiteral("Escape"));
                return true;
            },
        };
        if (quitAnyway)
            steps << Steps::Step([&] {
                const auto* button = qobject_cast<QAbstractButton*>(question ? question->focusWidget() : nullptr);
                if (!button || button->text() != CloseRequest::quitAnywayCaption())
                    return false;
                XKeys::key(QStringLiteral("space"));
                return true;
            });
        if (!quitAnyway)
            // Called off: the login again, and the password opens the window as it was.
            steps << Steps::Step([] { return loginHasTheKeyboard(); }) << unlockAndEnd(w);
        const int stepCount = int(steps.size());
        Steps script(steps);
        bool gaveUp = false;
        const int code = runTheProgram(&gaveUp);
        QVERIFY2(!gaveUp, qPrintable(script.where()));
        QVERIFY2(script.at() > stepCount, qPrintable(script.where()));
        QCOMPARE(code, quitAnyway ? 0 : CalledOff);
        QVERIFY(lockedBehindIt);
        // The folder read-only, the changes could not be kept beside the library either.
        QVERIFY2(asked.contains(QStringLiteral("could not be kept in a side file either")), qPrintable(asked));
        QVERIFY2(asked.endsWith(QStringLiteral("If you quit now, they are lost.")), qPrintable(asked));
        for (const QString& name : {QStringLiteral("locked.example"), QStringLiteral("edited.example")})
            QVERIFY2(!asked.contains(name), qPrintable(asked));
        QCOMPARE(fileBytes(Paths::libraryFile()), before);
        if (!quitAnyway) {
            QVERIFY(!w->isLocked());
            QVERIFY(w->changed);
            QVERIFY(domainNames(w).contains(QStringLiteral("edited.example")));
        }
    }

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
                if (!loginTakesKeys() || (end != End::Logout && first && winLogin::current() == first.data()))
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

    void testLogoutAtTheLockAfterAFailedSave_data()
    {
        QTest::addColumn<QString>("manager"); // empty: no window manager
        QTest::addColumn<bool>("readOnly");   // the library's folder
        for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            const QString name = manager.isEmpty() ? QStringLiteral("no window manager") : manager;
            QTest::newRow(qPrintable(name + QStringLiteral(", read-only folder"))) << manager << true;
        }
        // Last: a run that ended in a quit leaves a quit behind for the next run in this process.
        QTest::newRow("no window manager, writable folder") << QString() << false;
    }

    void testLogoutAtTheLockAfterAFailedSave()
    {
        // A domain is added and the idle lock comes; with the folder read-only its save fails. The
        // session manager asks for the save of a logout that allows a question (what Qt's save
        // request runs). Nobody can answer behind the login: the logout is refused at once, no
        // window opens, and the login keeps the keyboard; its password opens the window with the
        // domain kept. With the folder writable the logout goes ahead, the domain saved.
        QFETCH(QString, manager);
        QFETCH(bool, readOnly);
        winMain* w = openUnlocked(manager);
        QVERIFY(w);
        std::optional<ReadOnlyFolder> folder;
        if (readOnly) {
            folder.emplace(Paths::libraryDir());
            if (!folder->mounted())
                QSKIP(qPrintable(folder->error()));
        }
        const QByteArray before = fileBytes(Paths::libraryFile());
        addDomain(w, QStringLiteral("edited.example"));

        std::optional<bool> agreed;
        bool loginKept = false;
        bool boxShown = true;
        QList<Steps::Step> steps{
            idleLock(w),
            [] { return loginHasTheKeyboard(); },
            [&] {
                // From a call of its own, as the session manager's request comes.
                QTimer::singleShot(0, this, [&agreed] { agreed = App::instance()->commitSession(true, true); });
                return true;
            },
        };
        if (readOnly)
            steps << Steps::Step([&] {
                if (!agreed.has_value())
                    return false;
                boxShown = !OnScreen::boxesShown(CloseRequest::saveFailedTitle()).isEmpty();
                return true;
            }) << Steps::Step([&] {
                if (!loginHasTheKeyboard())
                    return false;
                loginKept = w->isLocked();
                return true;
            }) << unlockAndEnd(w);
        const int stepCount = int(steps.size());
        Steps script(steps);
        bool gaveUp = false;
        const int code = runTheProgram(&gaveUp);
        QVERIFY2(!gaveUp, qPrintable(script.where()));
        QVERIFY2(script.at() > stepCount, qPrintable(script.where()));
        QCOMPARE(code, readOnly ? CalledOff : 0);
        QCOMPARE(agreed, std::optional<bool>(!readOnly));
        if (readOnly) {
            QVERIFY(!boxShown);
            QVERIFY(loginKept);
            QCOMPARE(fileBytes(Paths::libraryFile()), before);
            QVERIFY(w->changed);
            QVERIFY(domainNames(w).contains(QStringLiteral("edited.example")));
        } else {
            const std::optional<LibraryData> saved = libraryOnDisk();
            QVERIFY(saved.has_value());
            QVERIFY(domainNames(saved->domains).contains(QStringLiteral("edited.example")));
        }
    }
};

int main(int argc, char* argv[])
{
    return runAppLockTest<TestAppLock>(argc, argv);
}

#include "TestAppLock.moc"
