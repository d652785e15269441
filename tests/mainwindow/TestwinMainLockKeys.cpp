#include "TestwinMainRunFixture.h"
#include "platform/Canvas.h"
#include "platform/editFieldSelector.h"
#include "prefs/winPrefs.h"
#include "scanner/winTest.h"
#include "store/IdleTimer.h"
#include "store/LibraryWatcher.h"
#include "support/FakeClock.h"
#include "support/OnScreen.h"
#include "support/OtherXClient.h"
#include "support/RealXFixture.h"
#include "support/XKeys.h"
#include "support/XWindows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

// The idle lock comes while the user types in another program beside the window (a terminal, a
// window of another X client), met through a real X server with no window manager and under one:
// the login takes none of that program's keys however it opens (over a chooser, a sheet or a
// question of the program's), and any click on a window of the program gives it the keyboard.
namespace {

const QString Unreadable = QStringLiteral("The Domain Library Could Not Be Read");
const QString KeepWorking = QStringLiteral("Keep Working Read-Only");

template <class Window> Window* shownWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<Window*>(window); found && found->isVisible())
            return found;
    return nullptr;
}

// Nothing of the lock is laid over the window any more.
bool uncovered(const QWidget* window)
{
    const QWidget* cover = window->findChild<QWidget*>(QStringLiteral("lockCover"));
    return !cover || !cover->isVisible();
}

} // namespace

class TestwinMainLockKeys : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!XKeys::available())
            QSKIP("no X server (Xvfb) to send real keys through");
        m_x.emplace();
        m_clock = std::make_unique<FakeClock>();
        m_start = RunStart{};
    }

    void cleanup()
    {
        RealXFixture::recordMessages();
        m_terminal.reset();
        m_watcher.reset();
        delete m_window.data();
        QTRY_VERIFY(!winLogin::current());
        m_clock.reset();
        m_x.reset();
    }

    void testLockOverAWindowOfOursLeavesTheKeys_data()
    {
        // The window open at the lock.
        rowsUnderEachManager("open",
                             {{QStringLiteral("import chooser"), QStringLiteral("chooser")},
                              {QStringLiteral("scanner sheet"), QStringLiteral("scanner")},
                              {QStringLiteral("Delete question"), QStringLiteral("question")}});
    }

    void testLockOverAWindowOfOursLeavesTheKeys()
    {
        // The user opens a window of the program (Ctrl+I's chooser, the scanner sheet, the Delete
        // question of a domain), then goes on typing in a terminal: the lock that comes meanwhile
        // takes none of the terminal's keys, Escape included. A click on the program gives the
        // login the keyboard; after the password the window is still open, with the keyboard, and
        // answers as it would have.
        QFETCH(QString, manager);
        QFETCH(QString, open);
        winMain* w = openUnlocked(manager);
        QVERIFY(w);
        addDomain(w, QStringLiteral("second.example"));
        w->domainList()->refilter();
        w->boxDomains()->setListIndex(0);
        w->boxDomains()->setFocus();
        const QString first = w->boxDomains()->Cell(0, 0);

        QPointer<QWidget> opened;
        QString typedThere;
        QString passwordBefore = QStringLiteral("not asked");
        bool loginActiveAtOnce = true;
        bool loginTookTheClick = false;
        Steps script({
            [&] {
                if (open == QLatin1String("chooser"))
                    opened = shownWindow<QFileDialog>();
                else if (open == QLatin1String("scanner"))
                    opened = w->scanner()->isVisible() ? w->scanner() : nullptr;
                else
                    opened = shownWindow<QMessageBox>();
                return opened && opened->isActiveWindow();
            },
            // The idle lock, from the event loop the open window runs.
            lockWhileTheTerminalTypes(w),
            loginShown,
            [&] {
                // The window manager has done all it does for the login's showing.
                m_x->settle();
                loginActiveAtOnce = winLogin::current()->isActiveWindow();
                // Still typing there: a line ended with Return, then Escape, which is Quit at the login.
                XKeys::type(QStringLiteral(" all\n"));
                XKeys::key(QStringLiteral("Escape"));
                typedThere = m_terminal->typed();
                passwordBefore = winLogin::current() ? winLogin::current()->fldPassword()->text() : QString();
                return true;
            },
            [&] {
                // The user comes back with a click: on the covered window, on the login itself,
                // on the padlock of the main window.
                QWidget* target = open == QLatin1String("chooser")   ? opened.data()
                                  : open == QLatin1String("scanner") ? static_cast<QWidget*>(winLogin::current())
                                                                     : w->cnvLock();
                XKeys::click(target, target->rect().center());
                return true;
            },
            typePasswordOnceItHasTheKeyboard(&loginTookTheClick),
            // Unlocked, and the window left open is there again, uncovered, with the keyboard.
            [&] {
                return !w->isLocked() && opened && opened->isVisible() && uncovered(opened) && opened->isActiveWindow();
            },
            [&] {
                if (open == QLatin1String("question")) {
                    XKeys::key(QStringLiteral("Return")); // its default: Delete
                } else {
                    XKeys::key(QStringLiteral("Escape"));
                }
                return true;
            },
            [&] { return !opened || !opened->isVisible(); },
        });
        if (open == QLatin1String("chooser"))
            XKeys::typeAhead([] { XKeys::key(QStringLiteral("ctrl+i")); });
        else if (open == QLatin1String("scanner"))
            QTimer::singleShot(0, w, [w] { w->scanner()->showWithin(w); });
        else
            XKeys::typeAhead([] { XKeys::key(QStringLiteral("BackSpace")); });
        QVERIFY_STEPS_DONE(script);
        QVERIFY2(script.at() > 9, qPrintable(script.where()));

        QVERIFY(!loginActiveAtOnce);
        QCOMPARE(typedThere, QStringLiteral("make all\n\x1b"));
        QCOMPARE(passwordBefore, QString());
        QVERIFY(loginTookTheClick);
        QCOMPARE(m_terminal->typed(), typedThere);
        QCOMPARE(m_start.quits, 0);
        if (open == QLatin1String("question"))
            QVERIFY(!domainNames(w).contains(first));
        else
            QCOMPARE(domainNames(w).size(), 2);
        // The domain list is where the main window's keys go.
        QCOMPARE(w->focusWidget(), w->boxDomains());
    }

    void testQuestionThatComesWhileLockedWaitsForTheUnlock_data() { windowManagers(); }

    void testQuestionThatComesWhileLockedWaitsForTheUnlock()
    {
        // While the login waits beside the terminal, another computer's save comes that cannot be
        // read, and the program asks what to do: the question waits under the lock, the login
        // stays within reach, and the question comes once the password was given.
        QFETCH(QString, manager);
        winMain* w = openWatched(manager);
        QVERIFY(w);
        LibraryWatcher& watcher = *m_watcher;

        int boxesWhileLocked = -1;
        bool loginTookTheClick = false;
        QPointer<QWidget> question;
        Steps script({
            lockWhileTheTerminalTypes(w),
            loginShown,
            damageTheLibrary(watcher),
            // The read is done and waits to ask (or, wrongly, asks).
            [] {
                return UserMessages::questionsWaiting() > 0 || shownWindow<QMessageBox>() ||
                       !OnScreen::questionsShown().isEmpty();
            },
            [&] {
                boxesWhileLocked = shownWindow<QMessageBox>() || !OnScreen::questionsShown().isEmpty() ? 1 : 0;
                // The window manager has done all it does for the login's showing.
                m_x->settle();
                XKeys::click(w->cnvLock(), w->cnvLock()->rect().center());
                return true;
            },
            typePasswordOnceItHasTheKeyboard(&loginTookTheClick),
            pauseOnceUnlocked(w),
            questionShown(question),
            answerAfterAPause(w),
            [&] { return !question; },
        });
        QVERIFY_STEPS_DONE(script);
        QVERIFY2(script.at() > 10, qPrintable(script.where()));
        QCOMPARE(boxesWhileLocked, 0);
        QVERIFY(loginTookTheClick);
        QCOMPARE(m_terminal->typed(), QStringLiteral("make"));
        verifyKeptWorkingReadOnly();
    }

    void testIdleLockComesOverAQuestionLeftOpen_data() { windowManagers(true); }

    void testIdleLockComesOverAQuestionLeftOpen()
    {
        // The idle lock comes by itself, from its own clock; behind its login another computer's
        // save cannot be read, and the question waits for the unlock. After the password the
        // question is listed in the main window's notices, and the user leaves it there: a minute
        // later the idle lock comes again, over it. After the second password the question is on
        // screen again in the notices, the keyboard is back in the main window, not on it, and a
        // click answers it.
        QFETCH(QString, manager);
        winMain* w = openWatched(manager);
        QVERIFY(w);
        LibraryWatcher& watcher = *m_watcher;

        bool tookTheKeysAtFirst = false;
        bool tookTheKeysAgain = false;
        bool inFrontAfterTheUnlock = false;
        bool tookTheKeysByItself = true;
        QPointer<QWidget> question;
        Steps script({
            [&] {
                // No call of the test's: the lock's own poll finds the minute passed.
                m_clock->advance(61s);
                return true;
            },
            loginShown,
            damageTheLibrary(watcher),
            [] { return UserMessages::questionsWaiting() > 0; },
            typePasswordOnceItHasTheKeyboard(&tookTheKeysAtFirst),
            pauseOnceUnlocked(w),
            questionShown(question),
            [&] {
                // Left open, unanswered, for a minute.
                m_clock->advance(61s);
                return true;
            },
            [&] { return w->isLocked() && loginShown(); },
            typePasswordOnceItHasTheKeyboard(&tookTheKeysAgain),
            [&] { return !w->isLocked() && question && question->isVisible(); },
            [&] {
                // On screen in the window's notices again, still waiting for the user: the
                // keyboard is back in the main window, and not on the question.
                m_x->settle();
                inFrontAfterTheUnlock = XWindows::showsWhole(question);
                tookTheKeysByItself = question->isAncestorOf(QApplication::focusWidget()) || !w->isActiveWindow();
                return true;
            },
            answerAfterAPause(w),
            [&] { return !question; },
        });
        QVERIFY_STEPS_DONE(script);
        QVERIFY2(script.at() > 14, qPrintable(script.where()));
        QVERIFY(tookTheKeysAtFirst);
        QVERIFY(tookTheKeysAgain);
        QVERIFY(inFrontAfterTheUnlock);
        QVERIFY(!tookTheKeysByItself);
        verifyKeptWorkingReadOnly();
    }

    void testQuestionOverAWindowIsInFrontAfterTheUnlock_data() { windowManagers(true); }

    void testQuestionOverAWindowIsInFrontAfterTheUnlock()
    {
        // The user works in the Preferences over the main window as another computer's save
        // cannot be read: the question is listed in the main window's notices, the Preferences
        // keep the keyboard, and the question is left there; the idle lock comes over both.
        // After the password they are stacked as they were, the Preferences in front with the
        // keyboard, and the question is still in the notices, where a click answers it.
        QFETCH(QString, manager);
        winMain* w = openWatched(manager);
        QVERIFY(w);
        LibraryWatcher& watcher = *m_watcher;
        const QPointer<QWidget> opened = winPrefs::instance();
        const auto gone = qScopeGuard([&opened] { delete opened.data(); });
        opened->show();
        QVERIFY(XKeys::activate(opened));

        bool tookTheKeys = false;
        bool questionOverItBefore = false;
        bool questionOverIt = false;
        bool itOverTheWindow = false;
        QPointer<QWidget> question;
        Steps script({
            damageTheLibrary(watcher),
            questionShown(question),
            [&] {
                m_x->settle();
                questionOverItBefore = opened->isActiveWindow() && !shownWindow<QMessageBox>();
                // Left open, unanswered, for a minute.
                m_clock->advance(61s);
                return true;
            },
            [&] { return w->isLocked() && loginShown(); },
            typePasswordOnceItHasTheKeyboard(&tookTheKeys),
            [&] { return !w->isLocked() && question && question->isVisible() && opened && uncovered(opened); },
            [&] {
                m_x->settle();
                questionOverIt = opened->isActiveWindow() && !question->isAncestorOf(QApplication::focusWidget());
                itOverTheWindow = XWindows::isAbove(opened, w);
                return true;
            },
            answerAfterAPause(w),
            [&] { return !question; },
        });
        QVERIFY_STEPS_DONE(script);
        QVERIFY(tookTheKeys);
        QVERIFY(questionOverItBefore);
        QVERIFY(questionOverIt);
        QVERIFY(itOverTheWindow);
        verifyKeptWorkingReadOnly();
        QVERIFY(opened && opened->isVisible());
    }

    void testClickGivesTheLoginTheKeyboard_data()
    {
        // What the user clicks to come back.
        rowsUnderEachManager("target",
                             {{QStringLiteral("the password field"), QStringLiteral("field")},
                              {QStringLiteral("the main window"), QStringLiteral("window")}});
    }

    void testClickGivesTheLoginTheKeyboard()
    {
        // The lock comes while the terminal has the keyboard. The main window's close box does
        // nothing while the login waits (no quit, no save, no calendar sync). A click on the login
        // or on the main window gives the login the keyboard; its context menu opens, closes with
        // Escape, and its Select All works; after the password the domain list has the keyboard.
        QFETCH(QString, manager);
        QFETCH(QString, target);
        winMain* w = openUnlocked(manager);
        QVERIFY(w);
        int syncs = 0;
        w->run().calendarSync = [&syncs] {
            ++syncs;
        };

        bool loginActiveAtOnce = true;
        bool stillAskingAfterTheCloseBox = false;
        bool menuClosedByEscape = false;
        Steps script({
            lockWhileTheTerminalTypes(w),
            loginShown,
            [&] {
                m_x->settle();
                loginActiveAtOnce = winLogin::current()->isActiveWindow();
                XKeys::closeWindow(w);
                stillAskingAfterTheCloseBox = w->isVisible() && w->isLocked() && winLogin::current();
                QWidget* clicked = target == QLatin1String("field")
                                       ? static_cast<QWidget*>(winLogin::current()->fldPassword())
                                       : w->cnvLock();
                XKeys::click(clicked, clicked->rect().center());
                return true;
            },
            [&] {
                if (!loginHasTheKeyboard())
                    return false;
                XKeys::type(QStringLiteral("wrong"));
                XKeys::key(QStringLiteral("Menu"));
                return true;
            },
            [&] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
            [&] {
                XKeys::key(QStringLiteral("Escape"));
                return true;
            },
            [&] {
                if (QApplication::activePopupWidget() || !winLogin::current()->isActiveWindow())
                    return false;
                menuClosedByEscape = true;
                XKeys::key(QStringLiteral("Menu"));
                return true;
            },
            [&] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
            [&] {
                // Its last item, Select All: what is typed next replaces the wrong password.
                XKeys::key(QStringLiteral("Up"));
                XKeys::key(QStringLiteral("Return"));
                return true;
            },
            [&] {
                if (QApplication::activePopupWidget() || !winLogin::current()->fldPassword()->hasSelectedText())
                    return false;
                XKeys::type(QStringLiteral("Secret"));
                XKeys::key(QStringLiteral("Return"));
                return true;
            },
            [&] { return !w->isLocked(); },
        });
        QVERIFY_STEPS_DONE(script);
        QCOMPARE(m_terminal->typed(), QStringLiteral("make"));
        QVERIFY2(script.at() > 11, qPrintable(script.where()));
        QVERIFY(!loginActiveAtOnce);
        QVERIFY(stillAskingAfterTheCloseBox);
        QVERIFY(menuClosedByEscape);
        QCOMPARE(m_start.quits, 0);
        QCOMPARE(syncs, 0);
        QCOMPARE(m_terminal->typed(), QStringLiteral("make"));
        // The keyboard is back in the main window, in the domain list.
        QTRY_VERIFY(w->isActiveWindow());
        QVERIFY(w->boxDomains()->hasFocus());
        XKeys::type(QStringLiteral("x"));
        QCOMPARE(m_terminal->typed(), QStringLiteral("make"));
    }

private:
    static void windowManagers(bool openboxToo = false)
    {
        QTest::addColumn<QString>("manager"); // empty: no window manager
        QTest::newRow("no window manager") << QString();
        QTest::newRow("icewm") << QStringLiteral("icewm");
        if (openboxToo)
            QTest::newRow("openbox") << QStringLiteral("openbox");
    }

    // Another computer's save that cannot be read comes, and the watcher looks.
    static Steps::Step damageTheLibrary(LibraryWatcher& watcher)
    {
        return [&watcher] {
            replaceLibraryFile("not a library", Globals::prefModDate.addSecs(10));
            QTimer::singleShot(0, &watcher, [&watcher] { watcher.check(); });
            return true;
        };
    }

    // Once the window is unlocked, the user pauses after the password: a question waiting is asked.
    Steps::Step pauseOnceUnlocked(winMain* w)
    {
        return [this, w] {
            if (w->isLocked())
                return false;
            m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs));
            return true;
        };
    }

    // The read's question is on screen in the main window's notices, no box. It came on its own:
    // it has not taken the keyboard.
    static Steps::Step questionShown(QPointer<QWidget>& question)
    {
        return [&question] {
            question = OnScreen::questionsShown(Unreadable).value(0);
            return question && XWindows::showsWhole(question) && !shownWindow<QMessageBox>() &&
                   !question->isAncestorOf(QApplication::focusWidget());
        };
    }

    // The user, having paused, comes to the main window and clicks the question's "Keep Working
    // Read-Only".
    Steps::Step answerAfterAPause(winMain* w)
    {
        return [this, w] {
            m_clock->advance(std::chrono::milliseconds(KeyboardActivity::TypingPauseMs));
            const QWidget* question = OnScreen::questionsShown(Unreadable).value(0);
            QAbstractButton* button = question ? OnScreen::answerOf(question, KeepWorking) : nullptr;
            if (!button)
                return false;
            if (!w->isActiveWindow())
                XKeys::activate(w);
            if (!XWindows::showsWhole(button))
                return false;
            XKeys::click(button, button->rect().center());
            return true;
        };
    }

    // The unreadable library's question was answered: the user keeps working read-only.
    static void verifyKeptWorkingReadOnly()
    {
        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("The Domain Library Could Not Be Read"));
        QCOMPARE(UserMessages::lastShown().answer, UserMessages::lastShown().buttons.value(0));
    }

    // The start of a program whose library has the access lock on (password "Secret") and the
    // lock after a minute of rest, under the row's window manager, its window given the keyboard;
    // and a terminal beside it. Null when the window manager does not run.
    winMain* openUnlocked(const QString& manager)
    {
        if (!m_x->startWindowManager(manager))
            return nullptr;
        winMain* first = m_start.open();
        addDomain(first, QStringLiteral("locked.example"));
        Globals::restrictAccess = true;
        Globals::restrictPassword = QStringLiteral("Secret");
        Globals::requireReLogin = true;
        Globals::reLoginInterval = QStringLiteral("1 Minute");
        first->tmrWrite_Action();
        if (first->Event_CancelClose(true))
            return nullptr;
        delete first;
        {
            // The start's login, given the password; gone before the idle lock's comes.
            LoginDriver login({LoginDriver::type(QStringLiteral("Secret"))});
            m_window = m_start.open();
        }
        UserMessages::setTestMode(false);
        winMain* w = m_window;
        if (!QTest::qWaitForWindowExposed(w))
            return nullptr;
        // Open before the window has the keyboard: a window manager gives it to a new window.
        const QRect frame = w->frameGeometry();
        m_terminal = std::make_unique<OtherXClient>(QRect(frame.left(), frame.bottom() + 40, 400, 120));
        if (!m_terminal->isOpen())
            return nullptr;
        XKeys::focusWindow(w);
        return QTest::qWaitForWindowActive(w) ? w : nullptr;
    }

    // The same, with a watcher of the library's folder that the test ticks.
    winMain* openWatched(const QString& manager)
    {
        winMain* w = openUnlocked(manager);
        if (!w)
            return nullptr;
        m_watcher = std::make_unique<LibraryWatcher>([] { return Paths::libraryDir(); });
        w->run().watch(m_watcher.get());
        return w;
    }

    // Rows for each window manager (none, icewm) and each of cases, in the column named.
    static void rowsUnderEachManager(const char* column, const QList<QPair<QString, QString>>& cases)
    {
        QTest::addColumn<QString>("manager"); // empty: no window manager
        QTest::addColumn<QString>(column);
        for (const QString& manager : {QString(), QStringLiteral("icewm")}) {
            const QString name = manager.isEmpty() ? QStringLiteral("no window manager") : manager;
            for (const auto& [row, value] : cases)
                QTest::newRow(qPrintable(name + QStringLiteral(", ") + row)) << manager << value;
        }
    }

    // The user goes to the terminal and types there; then the idle lock comes.
    Steps::Step lockWhileTheTerminalTypes(winMain* w)
    {
        return [this, w] {
            typeInTheTerminal(QStringLiteral("make"));
            m_clock->advance(61s);
            QTimer::singleShot(0, w, [w] { w->run().idleTimer()->check(); });
            return true;
        };
    }

    static bool loginShown() { return winLogin::current() && QTest::qWaitForWindowExposed(winLogin::current()); }

    static bool loginHasTheKeyboard()
    {
        const winLogin* login = winLogin::current();
        return login && login->isActiveWindow() && login->fldPassword()->hasFocus();
    }

    // Once the login has the keyboard (took is set then), the password and Return.
    Steps::Step typePasswordOnceItHasTheKeyboard(bool* took)
    {
        return [this, took] {
            if (!loginHasTheKeyboard())
                return false;
            // Nothing the click set off moves the keyboard on while the password is typed.
            m_x->settle();
            if (!loginHasTheKeyboard())
                return false;
            *took = true;
            XKeys::type(QStringLiteral("Secret"));
            XKeys::key(QStringLiteral("Return"));
            return true;
        };
    }

    // The user goes to the terminal and types there; the program has the keyboard no more.
    void typeInTheTerminal(const QString& text)
    {
        m_terminal->takeFocus();
        QTRY_VERIFY(m_terminal->hasFocus());
        QTRY_VERIFY(!QGuiApplication::focusWindow());
        XKeys::type(text);
        QTRY_COMPARE(m_terminal->typed(), text);
    }

    std::optional<RealXFixture> m_x;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<OtherXClient> m_terminal;
    std::unique_ptr<LibraryWatcher> m_watcher;
    RunStart m_start;
    QPointer<winMain> m_window;
};

int main(int argc, char* argv[])
{
    return runOnXServer<TestwinMainLockKeys, QApplication>(argc, argv);
}

#include "TestwinMainLockKeys.moc"
