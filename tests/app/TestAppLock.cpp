#include "app/App.h"
#include "app/AppRunFixture.h"
#include "app/LockedLibrary.h"
#include "platform/Menu.h"
#include "prefs/winPrefs.h"
#include "store/CloseRequest.h"
#include "store/IdleTimer.h"
#include "store/LibraryWatcher.h"
#include "support/FakeClock.h"
#include "support/OnScreen.h"
#include "support/SmallDisk.h"
#include "support/TempHome.h"
#include "support/XKeys.h"
#include "support/XServer.h"
#include "support/XWindows.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

namespace {

// How the program is told to end while its login waits.
enum class End
{
    QuitButton,
    Escape,
    LoginCloseBox, // the login window's own close box
    FileQuit,      // the tray's or the menu's Quit, which the lock leaves on
    Term,
    Hup,
    Int,
    SessionDie, // the session manager's "die"
};


// Ends the test program when it is not dismissed within the bound: a loop that turns over without
// handling events (one that cannot run, started again and again) lets no timer of the test run.
class Watchdog
{
public:
    Watchdog(std::chrono::seconds bound, const char* what)
        : m_thread([this, bound, what] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, bound, [this] { return m_dismissed; }))
                qFatal("%s", what);
        })
    {}
    ~Watchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_dismissed = true;
        }
        m_done.notify_one();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_dismissed = false;
    std::thread m_thread;
};

bool loginHasTheKeyboard()
{
    const winLogin* login = winLogin::current();
    return login && login->isActiveWindow() && login->fldPassword()->hasFocus();
}

} // namespace

Q_DECLARE_METATYPE(End)

// The idle lock of the real program (the App, its main window, a real X server with and without a
// window manager). Whatever waits behind the lock (a question of a re-read, which waits for the
// unlock), every way of ending the program ends it there, saving what that way saves and never
// over a library it could not read; and the window in front when the lock came is in front after
// the unlock.
class TestAppLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        if (!XKeys::available())
            QSKIP("no X server (Xvfb) to send real keys through");
        m_home = std::make_unique<TempHome>();
        m_clock = std::make_unique<FakeClock>();
        UserMessages::clearShown();
    }

    void cleanup()
    {
        UserMessages::clearShown();
        UserMessages::setTestMode(true);
        m_watcher.reset();
        AppRun::end(m_window);
        QTRY_VERIFY(!winLogin::current());
        m_manager.reset();
        m_clock.reset();
        m_home.reset();
    }

    void testEveryEndEndsTheProgramAtTheLock_data()
    {
        QTest::addColumn<QString>("manager"); // empty: no window manager
        QTest::addColumn<End>("end");
        QTest::addColumn<bool>("damaged"); // the library file is overwritten with what cannot be read
        const QList<QPair<QString, End>> ends = {
            {QStringLiteral("Quit"), End::QuitButton},
            {QStringLiteral("Escape"), End::Escape},
            {QStringLiteral("the login's close box"), End::LoginCloseBox},
            {QStringLiteral("File > Quit"), End::FileQuit},
            {QStringLiteral("SIGTERM"), End::Term},
            {QStringLiteral("SIGHUP"), End::Hup},
            {QStringLiteral("SIGINT"), End::Int},
            {QStringLiteral("session die"), End::SessionDie},
        };
        for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")}) {
            const QString name = manager.isEmpty() ? QStringLiteral("no window manager") : manager;
            for (const auto& [way, end] : ends) {
                // Under openbox only the login's own ways out.
                if (manager == QLatin1String("openbox") && end != End::QuitButton && end != End::Escape)
                    continue;
                QTest::newRow(qPrintable(name + QStringLiteral(", question waiting, ") + way))
                    << manager << end << true;
                if (end == End::QuitButton || end == End::Term)
                    QTest::newRow(qPrintable(name + QStringLiteral(", nothing waiting, ") + way))
                        << manager << end << false;
            }
        }
    }

    void testEveryEndEndsTheProgramAtTheLock()
    {
        // A domain is added, then the idle lock comes and its login waits. With the row's damage,
        // the library file is overwritten with bytes that cannot be read: the re-read's question
        // waits for the unlock. The program is told to end: it ends, within a bound, with exit
        // code 0. The edit was saved by the lock; a library that could not be read is never
        // written over.
        QFETCH(QString, manager);
        QFETCH(End, end);
        QFETCH(bool, damaged);
        winMain* w = openUnlocked(manager);
        QVERIFY(w);
        addDomain(w, QStringLiteral("edited.example"));
        const QByteArray unreadable("not a library");

        Steps script({
            [&] {
                // The idle lock, from the program's own loop.
                m_clock->advance(61s);
                QTimer::singleShot(0, w, [w] { w->run().idleTimer()->check(); });
                return true;
            },
            [&] { return winLogin::current() && QTest::qWaitForWindowExposed(winLogin::current()); },
            [&] {
                if (!damaged)
                    return true;
                replaceLibraryFile(unreadable, Globals::prefModDate.addSecs(10));
                QTimer::singleShot(0, m_watcher.get(), [this] { m_watcher->check(); });
                return true;
            },
            // The re-read found the file unreadable; it looks at it a few times before it asks.
            [&] { return !damaged || w->run().lastLoad().status == LoadStatus::Unreadable; },
            [&] {
                if (damaged)
                    QTest::qWait(2500);
                return loginHasTheKeyboard();
            },
            [&] {
                endBy(end);
                return true;
            },
        });
        bool gaveUp = false;
        const int code = runTheProgram(&gaveUp);
        QVERIFY2(!gaveUp, qPrintable(QStringLiteral("stopped at step %1").arg(script.at())));
        QCOMPARE(code, 0);
        QVERIFY(script.done());
        if (damaged) {
            QCOMPARE(fileBytes(Paths::libraryFile()), unreadable);
        } else {
            const std::optional<LibraryData> saved = libraryOnDisk();
            QVERIFY(saved.has_value());
            QVERIFY(domainNames(saved->domains).contains(QStringLiteral("edited.example")));
        }
    }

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
        prefs->close();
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

private:
    static constexpr int GaveUp = 7;
    static constexpr int CalledOff = 8;

    // Runs the program's own loop until it ends; past the bound, *gaveUp is set and what still
    // waits is ended, so that the test reports rather than hangs. The loop's exit code.
    int runTheProgram(bool* gaveUp)
    {
        *gaveUp = false;
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [gaveUp] {
            *gaveUp = true;
            UserMessages::endWithoutWaiting();
            QCoreApplication::exit(GaveUp);
        });
        guard.start(30000);
        const Watchdog watchdog(45s, "The program's loop did not end, nor let the test's timers run");
        return App::instance()->exec();
    }

    // The program started over the locked library under the row's window manager, the start's
    // login answered with the password, the main window given the keyboard, and a watcher of the
    // library's folder that the test ticks. Null when the window manager does not run.
    winMain* openUnlocked(const QString& manager)
    {
        if (!manager.isEmpty()) {
            m_manager = std::make_unique<WindowManager>(manager);
            if (!m_manager->running())
                return nullptr;
        }
        m_home->writeFile(QDir(m_home->path()).relativeFilePath(Paths::libraryFile()), lockedLibrary());
        {
            LoginDriver login({LoginDriver::type(QStringLiteral("Secret"))});
            m_window = AppRun::start();
        }
        winMain* w = m_window;
        if (!w || w->isLocked())
            return nullptr;
        m_watcher = std::make_unique<LibraryWatcher>([] { return Paths::libraryDir(); });
        w->run().watch(m_watcher.get());
        UserMessages::setTestMode(false);
        if (!QTest::qWaitForWindowExposed(w))
            return nullptr;
        return XKeys::activate(w) ? w : nullptr;
    }

    void endBy(End end)
    {
        winLogin* login = winLogin::current();
        switch (end) {
        case End::QuitButton:
            XKeys::click(login->PushButton2(), login->PushButton2()->rect().center());
            break;
        case End::Escape:
            XKeys::key(QStringLiteral("Escape"));
            break;
        case End::LoginCloseBox:
            XKeys::closeWindow(login);
            break;
        case End::FileQuit:
            Menu::instance()->item(QStringLiteral("FileQuit"))->trigger();
            break;
        case End::Term:
            ::raise(SIGTERM);
            break;
        case End::Hup:
            ::raise(SIGHUP);
            break;
        case End::Int:
            ::raise(SIGINT);
            break;
        case End::SessionDie: {
            // What Qt's session management delivers when the manager says "die": the
            // application's quit event, at once.
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(App::instance(), &quit);
            break;
        }
        }
    }

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<WindowManager> m_manager;
    std::unique_ptr<LibraryWatcher> m_watcher;
    QPointer<winMain> m_window;
};

int main(int argc, char* argv[])
{
    // Before the application connects to a display.
    XServer x;
    XKeys::useServer(x);
    App app(argc, argv);
    // As a program started from a terminal: whatever runs the tests may have had SIGINT ignored.
    ::signal(SIGINT, SIG_DFL);
    app.watchTerminationSignals();
    TestAppLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestAppLock.moc"
