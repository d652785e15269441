#include "app/AppLockFixture.h"
#include "prefs/winPrefs.h"
#include "store/CloseRequest.h"
#include "support/SmallDisk.h"

#include <QMessageBox>
#include <QPointer>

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
            [&] {
                m_clock->advance(61s);
                QTimer::singleShot(0, w, [w] { w->run().idleTimer()->check(); });
                return true;
            },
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
            steps << Steps::Step([] { return loginHasTheKeyboard(); }) << Steps::Step([] {
                // Called off: the login again, and the password opens the window as it was.
                XKeys::type(QStringLiteral("Secret"));
                XKeys::key(QStringLiteral("Return"));
                return true;
            }) << Steps::Step([w] {
                if (w->isLocked())
                    return false;
                QCoreApplication::exit(CalledOff);
                return true;
            });
        const int stepCount = int(steps.size());
        Steps script(steps);
        bool gaveUp = false;
        const int code = runTheProgram(&gaveUp);
        QVERIFY2(!gaveUp, qPrintable(QStringLiteral("stopped at step %1").arg(script.at())));
        QVERIFY2(script.at() > stepCount, qPrintable(QStringLiteral("stopped at step %1").arg(script.at())));
        QCOMPARE(code, quitAnyway ? 0 : CalledOff);
        QVERIFY(lockedBehindIt);
        QVERIFY2(asked.contains(QStringLiteral("If you quit now, your latest changes are lost.")), qPrintable(asked));
        for (const QString& name : {QStringLiteral("locked.example"), QStringLiteral("edited.example")})
            QVERIFY2(!asked.contains(name), qPrintable(asked));
        QCOMPARE(fileBytes(Paths::libraryFile()), before);
        if (!quitAnyway) {
            QVERIFY(!w->isLocked());
            QVERIFY(w->changed);
            QVERIFY(domainNames(w).contains(QStringLiteral("edited.example")));
        }
    }
};

int main(int argc, char* argv[])
{
    return runAppLockTest<TestAppLock>(argc, argv);
}

#include "TestAppLock.moc"
