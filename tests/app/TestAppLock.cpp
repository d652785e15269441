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
        QTest::addColumn<bool>("onlyHere");   // nothing typed, the library file unreadable, else a domain added
        for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            const QString name = manager.isEmpty() ? QStringLiteral("no window manager") : manager;
            QTest::newRow(qPrintable(name + QStringLiteral(", Quit Anyway"))) << manager << true << false;
            QTest::newRow(qPrintable(name + QStringLiteral(", Cancel"))) << manager << false << false;
            QTest::newRow(qPrintable(name + QStringLiteral(", library only here, Cancel"))) << manager << false << true;
        }
        QTest::newRow("no window manager, library only here, Quit Anyway") << QString() << true << true;
    }

    void testQuitAtTheLockAfterAFailedSaveAsks()
    {
        // The home folder, the library's folder in it, has turned read-only; a domain is added, and
        // the idle lock's save fails, and no side file can be written anywhere. The login's Quit asks
        // first, as File > Quit does, showing nothing of the library
        // behind the padlock. Quit Anyway ends the program; Cancel brings the login back, and after
        // the password the new domain is still there. So too with nothing typed, where the library
        // file was replaced by bytes that cannot be read and the user kept working read-only: the
        // library open, the only copy, would be lost whole.
        QFETCH(QString, manager);
        QFETCH(bool, quitAnyway);
        QFETCH(bool, onlyHere);
        winMain* w = openUnlocked(manager);
        QVERIFY(w);
        if (onlyHere) {
            replaceLibraryFile("not a library", Globals::prefModDate.addSecs(10));
            UserMessages::setTestMode(true);
            UserMessages::queueAnswer(QStringLiteral("Keep Working Read-Only"));
            w->run().libraryChangedOnDisk();
            UserMessages::setTestMode(false);
            QCOMPARE(w->run().lastLoad().status, LoadStatus::Unreadable);
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^No library file on disk can be "
                                                                   "read, and the library could not")));
        }
        ReadOnlyFolder readOnly(Paths::homeDir());
        if (!readOnly.mounted())
            QSKIP(qPrintable(readOnly.error()));
        const QByteArray before = fileBytes(Paths::libraryFile());
        const QString edited = onlyHere ? QStringLiteral("locked.example") : QStringLiteral("edited.example");
        if (!onlyHere)
            addDomain(w, edited);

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
        QVERIFY2(asked.endsWith(onlyHere ? QStringLiteral("If you quit now, the whole library is lost.")
                                         : QStringLiteral("If you quit now, they are lost.")),
                 qPrintable(asked));
        for (const QString& name : {QStringLiteral("locked.example"), QStringLiteral("edited.example")})
            QVERIFY2(!asked.contains(name), qPrintable(asked));
        QCOMPARE(fileBytes(Paths::libraryFile()), before);
        if (!quitAnyway) {
            QVERIFY(!w->isLocked());
            QCOMPARE(w->changed, !onlyHere);
            QVERIFY(domainNames(w).contains(edited));
        }
    }

    void testLogoutAtTheLockAfterAFailedSave_data()
    {
        QTest::addColumn<QString>("manager"); // empty: no window manager
        QTest::addColumn<bool>("readOnly");   // the home folder, the library's in it
        for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            const QString name = manager.isEmpty() ? QStringLiteral("no window manager") : manager;
            QTest::newRow(qPrintable(name + QStringLiteral(", read-only folder"))) << manager << true;
        }
        // Last: a run that ended in a quit leaves a quit behind for the next run in this process.
        QTest::newRow("no window manager, writable folder") << QString() << false;
    }

    void testLogoutAtTheLockAfterAFailedSave()
    {
        // A domain is added and the idle lock comes; with the home folder read-only (the library's
        // in it) its save fails, and no side file can be written anywhere. The session manager asks
        // for the save of a logout that allows a question (what Qt's save request runs). Nobody can
        // answer behind the login: the logout is refused at once, no window opens, and the login
        // keeps the keyboard; its password opens the window with the domain kept. With the folder
        // writable the logout goes ahead, the domain saved.
        QFETCH(QString, manager);
        QFETCH(bool, readOnly);
        winMain* w = openUnlocked(manager);
        QVERIFY(w);
        std::optional<ReadOnlyFolder> folder;
        if (readOnly) {
            folder.emplace(Paths::homeDir());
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
