#pragma once

#include "app/App.h"
#include "app/AppRunFixture.h"
#include "app/LockedLibrary.h"
#include "platform/Menu.h"
#include "prefs/winPrefs.h"
#include "store/IdleTimer.h"
#include "store/LibraryWatcher.h"
#include "support/FakeClock.h"
#include "support/OnScreen.h"
#include "support/RaisedSignals.h"
#include "support/TempHome.h"
#include "support/XKeys.h"
#include "support/XServer.h"
#include "support/XWindows.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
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
    Logout,     // a logout that allows a question, as the session manager's save request asks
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

// The login has the keyboard as Qt counts it and as the X server does: the server's keys go to it.
inline bool loginHasTheKeyboard()
{
    winLogin* login = winLogin::current();
    return login && XWindows::keysGoTo(login->fldPassword());
}

Q_DECLARE_METATYPE(End)

// What the idle lock's tests of the real program stand on (the App, its main window, a real X
// server with and without a window manager): the program started over a locked library and
// unlocked, the idle lock brought on by the test's clock, and every way of ending the program
// while the login waits.
class AppLockFixture
{
protected:
    static constexpr int GaveUp = 7;
    static constexpr int CalledOff = 8;

    // The step that brings the idle lock, from the program's own loop.
    Steps::Step idleLock(winMain* w)
    {
        return {QStringLiteral("the idle lock"), [this, w] {
                    using namespace std::chrono_literals;
                    m_clock->advance(61s);
                    QTimer::singleShot(0, w, [w] { w->run().idleTimer()->check(); });
                    return true;
                }};
    }

    // The login has the keyboard, and the window manager has done with what it was asked so far: a
    // key typed now is the login's. (One typed as the login shows, while a busy window manager still
    // moves the keyboard, may go to the window it leaves.)
    bool loginTakesKeys()
    {
        winLogin* login = winLogin::current();
        return login && XWindows::keysStayWith(login->fldPassword(), m_manager.get());
    }

    // The last steps of a quit called off at the lock: the password typed at the login, and the
    // loop ended with CalledOff once the window is open again.
    static QList<Steps::Step> unlockAndEnd(winMain* w)
    {
        return {[] {
                    XKeys::type(QStringLiteral("Secret"));
                    XKeys::key(QStringLiteral("Return"));
                    return true;
                },
                {QStringLiteral("the unlock"), [w] {
                     if (w->isLocked())
                         return false;
                     QCoreApplication::exit(CalledOff);
                     return true;
                 }}};
    }

    // Runs the program's own loop until it ends; past the bound, *gaveUp is set and what still
    // waits is ended, so that the test reports rather than hangs. The loop's exit code.
    static int runTheProgram(bool* gaveUp)
    {
        using namespace std::chrono_literals;
        *gaveUp = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &guard, [gaveUp] {
            *gaveUp = true;
            UserMessages::endWithoutWaiting();
            QCoreApplication::exit(GaveUp);
        });
        guard.start(30000);
        const Watchdog watchdog(45s, "The program's loop did not end, nor let the test's timers run");
        return App::instance()->exec();
    }

    // For the test's initTestCase(): the program's own handling of the signals that end it, set up
    // once the test run has started.
    static void setUpRun()
    {
        RaisedSignals::watch([] { App::instance()->watchTerminationSignals(); });
    }

    // For the test's init(): skips the row where there is no X server.
    void setUp()
    {
        if (!XKeys::available())
            QSKIP("no X server (Xvfb) to send real keys through");
        QVERIFY(RaisedSignals::reachTheProgram());
        m_home = std::make_unique<TempHome>();
        m_clock = std::make_unique<FakeClock>();
        UserMessages::clearShown();
    }

    // For the test's cleanup().
    void tearDown()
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

    // Rows for each of the ends named, with no window manager and under icewm and openbox (under
    // openbox only the login's own ways out): each with a question waiting, and Quit and SIGTERM
    // with nothing waiting too.
    static void endRows(const QList<QPair<QString, End>>& ends)
    {
        QTest::addColumn<QString>("manager"); // empty: no window manager
        QTest::addColumn<End>("end");
        QTest::addColumn<bool>("damaged"); // the library file is overwritten with what cannot be read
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

    // The row's end, told to the program while its login waits.
    void endAtTheLock()
    {
        using namespace std::chrono_literals;
        // A domain is added, then the idle lock comes and its login waits. With the row's damage,
        // the library file is overwritten with bytes that cannot be read: the re-read's question
        // waits for the unlock. The program is told to end: it ends, within a bound, with exit
        // code 0. The edit was saved by the lock; a library that could not be read is never
        // written over, and the library in memory, the only copy left that can be read, is kept in
        // a side file that the log names.
        QFETCH(QString, manager);
        QFETCH(End, end);
        QFETCH(bool, damaged);
        winMain* w = openUnlocked(manager);
        QVERIFY(w);
        addDomain(w, QStringLiteral("edited.example"));
        const QByteArray unreadable("not a library");
        if (damaged)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                                   "^No library file on disk can be read: .* were kept in the file “.+”")));

        Steps script({
            idleLock(w),
            [&] { return winLogin::current() && QTest::qWaitForWindowExposed(winLogin::current()); },
            [&] {
                if (!damaged)
                    return true;
                replaceLibraryFile(unreadable, Globals::prefModDate.addSecs(10));
                QTimer::singleShot(0, m_watcher.get(), [this] { m_watcher->check(); });
                return true;
            },
            // The re-read found the file unreadable (it looks at it a few times first), and its
            // question waits for the unlock.
            [&] { return !damaged || w->run().lastLoad().status == LoadStatus::Unreadable; },
            [&] { return !damaged || UserMessages::questionsWaiting() > 0; },
            {QStringLiteral("the login with the keyboard"), [&] { return loginHasTheKeyboard(); }},
            [&] {
                endBy(end);
                return true;
            },
        });
        bool gaveUp = false;
        const int code = runTheProgram(&gaveUp);
        QVERIFY2(!gaveUp, qPrintable(script.where()));
        QCOMPARE(code, 0);
        QVERIFY2(script.done(), qPrintable(script.where()));
        if (damaged) {
            QCOMPARE(fileBytes(Paths::libraryFile()), unreadable);
            const QStringList sideFiles = QDir(Paths::prefsDir()).entryList(
                {Paths::LibraryFileName + QStringLiteral(".unsaved-*")}, QDir::Files);
            QCOMPARE(sideFiles.size(), 1);
            const std::optional<LibraryData> kept = libraryOnDisk(QDir(Paths::prefsDir()).filePath(sideFiles.first()));
            QVERIFY(kept.has_value());
            QVERIFY(domainNames(kept->domains).contains(QStringLiteral("edited.example")));
        } else {
            const std::optional<LibraryData> saved = libraryOnDisk();
            QVERIFY(saved.has_value());
            QVERIFY(domainNames(saved->domains).contains(QStringLiteral("edited.example")));
        }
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
        return watchedWithTheKeyboard(w);
    }

    // The window given a watcher of the library's folder that the test ticks, its messages shown
    // as the user meets them, and the keyboard once it is on screen; null when it got none.
    winMain* watchedWithTheKeyboard(winMain* w)
    {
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
        case End::Logout:
            App::instance()->commitSession(true, true);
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

// The test run, on its own X server, under the real App.
template <class Test>
int runAppLockTest(int argc, char* argv[])
{
    // Before the application connects to a display.
    XServer x;
    XKeys::useServer(x);
    App app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
