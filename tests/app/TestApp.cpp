/*
 * Tests the application object: its version data, the open and close steps, the re-open request,
 * the main-window and About commands, menu items under the lock, a quit the main window refuses,
 * and how an error thrown from a handler becomes a question and a feedback window. init gives each
 * test its own temporary home and the settings' start values, and cleanup closes every visible
 * top-level window and clears the App's main-window link. The error tests queue answers with
 * UserMessages ahead of time, so each question is answered as it is asked and recorded for the
 * checks.
 */
#include "app/App.h"
#include "platform/AppError.h"
#include "platform/CommandRouter.h"
#include "platform/KeyboardActivity.h"
#include "platform/Menu.h"
#include "platform/NoticeArea.h"
#include "platform/Paths.h"
#include "platform/UserMessages.h"
#include "prefs/winPrefs.h"
#include "services/winAbout.h"
#include "services/winFeedback.h"
#include "store/Globals.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

// Outside the anonymous namespace, so its name is exported and shows in the recorded stack.
[[noreturn]] Q_NEVER_INLINE void throwMissingScanner()
{
    // describe() reports this throw as NilObjectError, and its recorded stack must begin with this
    // function's name.
    throw NilObjectError(QStringLiteral("no scanner"));
}

namespace {

// The error question's button texts; queued answers and the button searched for among the notices
// must match them exactly.
const QString kSend = QStringLiteral("&Send Error Report");
const QString kDontSend = QStringLiteral("Don't Send");

// A widget whose mouse handler fails the way a handler of the program would.
class FailingButton : public QWidget
{
public:
    // Counted before the throw, so the count shows each press was delivered even though the
    // handler fails.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        ++presses;
        throwMissingScanner();
    }
};

// Only visible ones count: two distinct visible windows means two reports were opened.
QList<winFeedback*> feedbackWindows()
{
    QList<winFeedback*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* feedback = qobject_cast<winFeedback*>(w); feedback && feedback->isVisible())
            found << feedback;
    return found;
}

void closeAllWindows()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->close();
    // Flushes deferred deletes so a window that deletes itself once closed is gone before the next
    // test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// The application object: its open and close steps, its five commands and the error report.
class TestApp : public QObject
{
    Q_OBJECT

private:
    // A new one for each test, so files written by one test never reach the next.
    std::unique_ptr<TempHome> m_home;
    App* app() { return App::instance(); }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TempHome>();
        // Leaves Globals::currentVersion at 0.0, which testOpenSetsVersionWatcherAndDate checks
        // before calling Event_Open.
        Globals::resetToStartValues();
    }

    void cleanup()
    {
        closeAllWindows();
        app()->setMainWindow({});
        m_home.reset();
    }

    void testVersionData()
    {
        QCOMPARE(App::shortVersion(), QStringLiteral("3.0"));
        QVERIFY(App::longVersion().startsWith(QLatin1String("v3.0")));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("3.0"));
        // Closing the last window never ends the program on its own; quitting goes through the
        // App.
        QVERIFY(!QApplication::quitOnLastWindowClosed());
    }

    void testOpenSetsVersionWatcherAndDate()
    {
        FakeClock clock;
        QCOMPARE(Globals::currentVersion, 0.0);
        app()->Event_Open();
        QCOMPARE(Globals::currentVersion, 3.0);
        QVERIFY(app()->m);
        QVERIFY(Globals::tmrSendUpdate);
        // The update timer repeats every 6000 ms and is already running once the open step
        // returns.
        QCOMPARE(Globals::tmrSendUpdate->interval(), 6000);
        QVERIFY(!Globals::tmrSendUpdate->isSingleShot());
        QVERIFY(Globals::tmrSendUpdate->isActive());
        // Under the fake clock the open step's date is exactly the clock's current time.
        QCOMPARE(Globals::prefModDate, clock.now());
    }

    void testCloseDeletesTheBackupName_data()
    {
        QTest::addColumn<bool>("present");
        QTest::newRow("backup present") << true;
        QTest::newRow("no backup") << false;
    }

    // In both rows the backup file is gone after Event_Close, while the library file itself is
    // left in place.
    void testCloseDeletesTheBackupName()
    {
        QFETCH(bool, present);
        const QString library = m_home->writeFile(".config/Quillory/com.fernwick.qvry.db", "library");
        if (present)
            m_home->writeFile(".config/Quillory/com.fernwick.qvry.db.bak", "old");
        app()->Event_Close();
        QVERIFY(!QFile::exists(Paths::libraryBackupFile()));
        QVERIFY(QFile::exists(library));
    }

    void testReopenRequestShowsTheMainWindow_data()
    {
        QTest::addColumn<QString>("eventClass");
        QTest::addColumn<QString>("eventID");
        QTest::addColumn<bool>("shows");
        QTest::newRow("re-open") << "aevt" << "rapp" << true;
        // Class and event ID match without regard to case: "AEVT"/"Rapp" shows the window just as
        // "aevt"/"rapp" does.
        QTest::newRow("other case") << "AEVT" << "Rapp" << true;
        QTest::newRow("other event") << "aevt" << "quit" << false;
        QTest::newRow("other class") << "misc" << "rapp" << false;
    }

    void testReopenRequestShowsTheMainWindow()
    {
        QFETCH(QString, eventClass);
        QFETCH(QString, eventID);
        QFETCH(bool, shows);
        QMainWindow window;
        window.setMenuBar(Menu::instance()->createMenuBar());
        // A link with only the window set; every other field is left empty.
        app()->setMainWindow({&window, {}, {}, {}, {}, {}, {}});
        window.show();
        window.hide(); // closed while the interval scanner runs
        // The handler returns false in every row, whether or not it showed the window.
        QVERIFY(!app()->Event_HandleAppleEvent(eventClass, eventID));
        QCOMPARE(window.isVisible(), shows);
    }

    void testMainWindowCommand()
    {
        QMainWindow window;
        app()->setMainWindow({&window, {}, {}, {}, {}, {}, {}});
        QVERIFY(app()->_windowMainWindow_Action());
        QVERIFY(window.isVisible());
        window.hide();
        // Dispatching the command by name reaches the same action and shows the hidden window
        // again.
        QVERIFY(CommandRouter::dispatch(QStringLiteral("WindowMainWindow")));
        QVERIFY(window.isVisible());
    }

    void testAboutComesOnce()
    {
        // The first call opens About and returns false; a second call while it is open keeps the
        // same window instead of adding one.
        QVERIFY(!app()->_appleAboutQuillory_Action());
        winAbout* about = winAbout::current();
        QVERIFY(about && about->isVisible());
        app()->_appleAboutQuillory_Action();
        QCOMPARE(winAbout::current(), about);
        about->close();
        QTRY_VERIFY(!winAbout::current());
        app()->_appleAboutQuillory_Action();
        QVERIFY(winAbout::current() && winAbout::current() != nullptr);
    }

    void testApplicationItemsFollowTheLock()
    {
        bool locked = false;
        QMainWindow window;
        // The lambda reads locked by reference, so setting it to true changes what the next
        // updateMenus sees.
        app()->setMainWindow({&window, {}, {}, {}, [&] { return locked; }, {}, {}, {}});
        CommandRouter::updateMenus();
        for (QAction* item : {AppleAboutQuillory(), ApplePreferences(), FileBackupDomainLibrary(),
                              HelpCheckForUpdate(), WindowMainWindow()})
            QVERIFY2(item->isEnabled(), qPrintable(item->objectName()));

        locked = true;
        CommandRouter::updateMenus();
        QVERIFY(!ApplePreferences()->isEnabled());
        QVERIFY(!FileBackupDomainLibrary()->isEnabled());
        // About stays enabled under the lock, unlike Preferences and the backup command.
        QVERIFY(AppleAboutQuillory()->isEnabled());
        // Called directly while locked, the Preferences action still does not show the window.
        app()->_applePreferences_Action();
        QVERIFY(!winPrefs::instance()->isVisible());
    }

    void testQuitAsksTheMainWindow()
    {
        // A main window that ignores every close event, so the quit it is asked about must be
        // called off.
        class Refusing : public QMainWindow
        {
        protected:
            void closeEvent(QCloseEvent* event) override { event->ignore(); }
        } window;
        window.show();
        app()->setMainWindow({&window, {}, {}, {}, {}, {}, {}});
        // The dispatch itself succeeds; only the window's refusal stops the quit.
        QVERIFY(CommandRouter::dispatch(QStringLiteral("FileQuit")));
        QVERIFY(!app()->isQuitting()); // called off by the window
        QVERIFY(window.isVisible());
    }

    void testReportText()
    {
        // Carriage return, character 13: the report's lines are separated by it while the stack
        // keeps its own newlines, so "a\nb" follows two carriage returns unchanged.
        const QChar cr(13);
        QCOMPARE(App::reportText("App.UnhandledException", "NilObjectError", "a\nb"),
                 QString("Error in Module: App.UnhandledException") + cr + "Type: NilObjectError" + cr + cr + "a\nb");
        // No stack: the text ends with the empty line after the type.
        QVERIFY(App::reportText("App.UnhandledException", "X", {}).endsWith(QString("Type: X") + cr + cr));
    }

    void testErrorKindAndStack()
    {
        QString kind, stack;
        try {
            throwMissingScanner();
        } catch (...) {
            // describe fills kind and stack from the exception in flight; its NilObjectError gets
            // a stack whose first line names the throwing function.
            App::describe(std::current_exception(), &kind, &stack);
        }
        QCOMPARE(kind, QStringLiteral("NilObjectError"));
        QVERIFY2(stack.section('\n', 0, 0).contains(QLatin1String("throwMissingScanner")), qPrintable(stack));

        try {
            throw std::out_of_range("index");
        } catch (...) {
            App::describe(std::current_exception(), &kind, &stack);
        }
        QCOMPARE(kind, QStringLiteral("std::out_of_range"));
        // A standard library exception is named by its type and carries no stack.
        QVERIFY(stack.isEmpty());

        try {
            throw 42;
        } catch (...) {
            App::describe(std::current_exception(), &kind, &stack);
        }
        // Even a thrown int is named, by its type name.
        QCOMPARE(kind, QStringLiteral("int"));
    }

    void testErrorInEventHandlerIsReportedAndTheProgramGoesOn()
    {
        // Answered at once with Don't Send, so no feedback window opens.
        UserMessages::queueAnswer(kDontSend);
        FailingButton button;
        button.resize(50, 50);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));

        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(button.presses, 1);
        const UserMessages::Shown shown = UserMessages::lastShown();
        QCOMPARE(shown.title, QStringLiteral("An Error Has Occurred"));
        QCOMPARE(shown.explanation,
                 QStringLiteral("Quillory has experienced an unknown error. Please report this error to Fernwick "
                                "to ensure that a fix is made ASAP!"));
        QCOMPARE(shown.buttons, (QStringList{kSend, kDontSend}));
        QCOMPARE(shown.answer, kDontSend);
        // One beep accompanies the error question.
        QCOMPARE(UserMessages::beepCount(), 1);
        QVERIFY(feedbackWindows().isEmpty());

        // Still running: the next event is delivered and handled as before.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(button.presses, 2);
        // The second failing press asks its own question, so two are recorded.
        QCOMPARE(UserMessages::shown().size(), 2);
    }

    void testARepeatedErrorAsksOnceAtATime()
    {
        // An error that repeats (a timer's, a paint's) while its question waits in the notices adds
        // no question of its own: asking returned at once, and the first one is still there. Once
        // it is answered, the next error asks again.
        UserMessages::setTestMode(false);
        KeyboardActivity::forgetKeys();
        // Restores test mode even when a check above fails, so later tests again answer from the
        // queue.
        const auto back = qScopeGuard([] {
            UserMessages::showMessagesAgain();
            UserMessages::clearShown();
            UserMessages::setTestMode(true);
        });
        QWidget window;
        window.resize(500, 300);
        auto* notices = new NoticeArea(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto errorQuestions = [notices] {
            int count = 0;
            for (const NoticeArea::Notice& notice : notices->notices())
                count += notice.title == QLatin1String("An Error Has Occurred") ? 1 : 0;
            return count;
        };
        // guarded runs the lambda and reports what it throws instead of letting it escape.
        const auto fail = [] { App::guarded([] { throw std::runtime_error("again"); }); };
        fail();
        QTRY_COMPARE(errorQuestions(), 1);
        for (int repeat = 0; repeat < 3; ++repeat) {
            // Each repeat only logs this critical message while the first question is still open.
            QTest::ignoreMessage(QtCriticalMsg, "Unhandled std::runtime_error while an error report is open");
            fail();
        }
        QCoreApplication::processEvents();
        QCOMPARE(errorQuestions(), 1);
        QVERIFY(feedbackWindows().isEmpty());

        QAbstractButton* dontSend = nullptr;
        for (QAbstractButton* button : notices->findChildren<QAbstractButton*>(QStringLiteral("questionButton")))
            if (button->text() == kDontSend)
                dontSend = button;
        QVERIFY(dontSend);
        QTest::mouseClick(dontSend, Qt::LeftButton);
        QTRY_COMPARE(errorQuestions(), 0);
        // The click is handled to its end: what fails next comes on its own again.
        QTRY_VERIFY(!KeyboardActivity::answeringTheUser());
        fail();
        QTRY_COMPARE(errorQuestions(), 1);
        QVERIFY(feedbackWindows().isEmpty());
    }

    void testSendOpensAFeedbackWindowPerReport()
    {
        UserMessages::queueAnswer(kSend);
        UserMessages::queueAnswer(kSend);
        // Thrown from the event loop, where the App catches and reports them, one per timer.
        QTimer::singleShot(0, this, [] { throwMissingScanner(); });
        QTimer::singleShot(0, this, [] { throw std::runtime_error("second"); });
        QTRY_COMPARE(UserMessages::shown().size(), 2);

        const QList<winFeedback*> windows = feedbackWindows();
        QCOMPARE(windows.size(), 2);
        QVERIFY(windows[0] != windows[1]);
        for (winFeedback* feedback : windows) {
            // Each window opens with index 2, "Bug", selected in its regarding menu.
            QCOMPARE(feedback->popRegarding->currentIndex(), 2);
            QCOMPARE(feedback->popRegarding->currentText(), QStringLiteral("Bug"));
            // In the window the report's lines are separated by newlines, not carriage returns.
            QVERIFY(feedback->fldMessage->toPlainText().startsWith(
                QLatin1String("Error in Module: App.UnhandledException\nType: ")));
        }
        // The clipboard holds the last report exactly, carriage returns and all.
        const QChar cr(13);
        // The runtime_error was thrown second and has no stack, so the clipboard text ends with
        // the type followed by two carriage returns.
        QCOMPARE(QApplication::clipboard()->text(),
                 QString("Error in Module: App.UnhandledException") + cr + "Type: std::runtime_error" + cr + cr);
    }

    void testErrorInMenuCommandIsReported()
    {
        UserMessages::queueAnswer(kDontSend);
        QMainWindow window;
        window.setMenuBar(Menu::instance()->createMenuBar());
        app()->setMainWindow({&window, [] { return false; }, [](QString*) { return true; }, {}, {}, {}, {}});
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // A command handler that fails, reached by its shortcut.
        app()->addMenuHandler(QStringLiteral("FileBackupDomainLibrary"), []() -> bool { throwMissingScanner(); });
        QTest::keyClick(&window, Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("An Error Has Occurred"));
        // Puts back the App's own backup handler, so the failing one does not outlast this test.
        app()->addMenuHandler(QStringLiteral("FileBackupDomainLibrary"), app(), &App::_FileBackupDomainLibrary_Action);
    }
};

int main(int argc, char* argv[])
{
    // The App is created before the test object, so every test and App::instance() find it.
    App app(argc, argv);
    TestApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestApp.moc"
