#include "app/App.h"

#include "app/TrayIcon.h"
#include "mainwindow/ShellCommands.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/CommandRouter.h"
#include "platform/Menu.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/TerminationSignals.h"
#include "platform/TextEditPresses.h"
#include "platform/UserMessages.h"
#include "platform/WindowClicks.h"
#include "prefs/winLogin.h"
#include "prefs/winPrefs.h"
#include "services/winAbout.h"
#include "services/winFeedback.h"
#include "services/winUpdate.h"
#include "store/CloseRequest.h"
#include "store/Globals.h"
#include "store/LibraryWatcher.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWindow>
#include <QWidget>

#include <csignal>
#include <cxxabi.h>

App::App(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // The name stands in for a display name too: one set explicitly would be added to every
    // window's title ("Preferences — Quillory"), where each window shows its own title alone.
    setApplicationName(QStringLiteral("Quillory"));
    setApplicationVersion(shortVersion());
    // Ties the windows to the installed menu entry (quillory.desktop).
    setDesktopFileName(QStringLiteral("quillory"));
    // The main window hides instead of closing while the interval scanner runs; only a quit ends.
    setQuitOnLastWindowClosed(false);
    // Text dragged out of a notes field leaves the field no press it still follows.
    TextEditPresses::watch();
    // A box closed with no window manager leaves the keyboard with the window under it.
    WindowClicks::keepTheKeyboardAfterCloses();

    Menu::instance();
    CommandRouter::setApplicationTarget(this);
    addMenuHandler(QStringLiteral("appleAboutQuillory"), this, &App::_appleAboutQuillory_Action);
    addMenuHandler(QStringLiteral("applePreferences"), this, &App::_applePreferences_Action);
    addMenuHandler(QStringLiteral("FileBackupDomainLibrary"), this, &App::_FileBackupDomainLibrary_Action);
    addMenuHandler(QStringLiteral("HelpCheckForUpdate"), this, &App::_HelpCheckForUpdate_Action);
    addMenuHandler(QStringLiteral("windowMainWindow"), this, &App::_windowMainWindow_Action);
    // Quit has no menu of its own to live in here; the application carries the request.
    addMenuHandler(QStringLiteral("FileQuit"), [this] {
        requestQuit();
        return true;
    });

    connect(this, &QCoreApplication::aboutToQuit, this, &App::Event_Close);
}

App::~App()
{
    if (CommandRouter::applicationTarget() == this)
        CommandRouter::setApplicationTarget(nullptr);
}

App* App::instance()
{
    return qobject_cast<App*>(QCoreApplication::instance());
}

QString App::shortVersion()
{
    return QStringLiteral("%1.%2").arg(MajorVersion).arg(MinorVersion);
}

QString App::longVersion()
{
    return QStringLiteral("v%1.%2.%3 (final)").arg(MajorVersion).arg(MinorVersion).arg(BugVersion);
}

void App::Event_Open()
{
    Globals::currentVersion = CurrentVersion;
    if (!m) {
        m = new MyNotificationCenter(QDBusConnection::sessionBus(), this);
        NotificationCenter::setApplication(m);
    }
    // The library watcher runs from now on; the main window listens to it once it exists.
    auto* watcher = new LibraryWatcher([] { return Paths::libraryDir(); }, this);
    watcher->setObjectName(QStringLiteral("prefsCheckTimer"));
    watcher->start();
    Globals::prefModDate = Clock::instance().now();
}

void App::Event_Close()
{
    QFile::remove(Paths::libraryBackupFile());
}

bool App::Event_HandleAppleEvent(const QString& eventClass, const QString& eventID)
{
    if (eventClass.compare(QLatin1String("aevt"), Qt::CaseInsensitive) == 0
        && eventID.compare(QLatin1String("rapp"), Qt::CaseInsensitive) == 0)
        _windowMainWindow_Action();
    return false;
}

void App::Event_EnableMenuItems()
{
    // While the library is locked, nothing that reaches the library or the settings is offered.
    const bool locked = m_main.isLocked && m_main.isLocked();
    AppleAboutQuillory()->setEnabled(true);
    ApplePreferences()->setEnabled(!locked);
    FileBackupDomainLibrary()->setEnabled(!locked);
    HelpCheckForUpdate()->setEnabled(true);
    WindowMainWindow()->setEnabled(true);
}

bool App::_appleAboutQuillory_Action()
{
    winAbout* about = winAbout::instance();
    about->show();
    about->raise();
    about->activateWindow();
    return false;
}

bool App::_applePreferences_Action()
{
    if (m_main.isLocked && m_main.isLocked())
        return false;
    winPrefs::showWindow();
    return false;
}

bool App::_FileBackupDomainLibrary_Action()
{
    if (m_main.isLocked && m_main.isLocked())
        return false;
    const bool changed = m_main.hasUnsavedChanges && m_main.hasUnsavedChanges();
    ShellCommands::backupDomainLibrary(m_main.window, changed, m_main.saveLibrary, m_main.libraryInMemory);
    return false;
}

bool App::_HelpCheckForUpdate_Action()
{
    winUpdate* update = winUpdate::instance();
    update->show();
    update->raise();
    update->activateWindow();
    return false;
}

bool App::_windowMainWindow_Action()
{
    // The lock's login, while it asks, comes to the front over the window it stands for: at the
    // start that window is still opening, and not linked here yet.
    const QPointer<winLogin> login = winLogin::current();
    QWidget* window = m_main.window ? m_main.window.data() : (login ? login->parentWidget() : nullptr);
    if (!window)
        return true;
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    QWidget* front = login && login->isVisible() ? login.data() : window;
    window->raise();
    front->raise();
    front->activateWindow();
    return true;
}

void App::setMainWindow(const MainWindowLink& link)
{
    m_main = link;
    if (!m_tray)
        m_tray = new TrayIcon(this);
    m_tray->watch(m_main.window);
}

bool App::requestQuit()
{
    if (m_quitting)
        return false;
    m_quitting = true;
    if (!closeWindowsAsQuit()) {
        quitCalledOff();
        return false;
    }
    m_quitGoesAhead = true;
    quit();
    return m_quitting; // cleared when a window still open refused Qt's quit
}

void App::setQuitting(bool on)
{
    m_quitting = on;
    m_quitGoesAhead = m_quitGoesAhead && on;
    if (!on) {
        // A run that was ending starts afresh (tests run one program after another).
        delete m_ending;
        m_ending = nullptr;
        m_ended = false;
        m_endingWithoutAsking = false;
        UserMessages::showMessagesAgain();
    }
}

bool App::closeOtherWindows()
{
    // The preferences check their fields as they close; a refusal keeps them open on the page to
    // put right.
    winPrefs* prefs = winPrefs::current();
    if (!prefs || prefs->closeForQuit())
        return true;
    // Every quit asks here, a logout's too. Behind the lock's login nobody sees the refusal brought
    // to the front: the log says why the quit was called off, as for the main window's questions.
    if (m_main.isLocked && m_main.isLocked()) {
        const QString refusal = prefs->refusalShown();
        CloseRequest::calledOffAtTheLock(refusal.isEmpty() ? QStringLiteral("Preferences")
                                                           : refusal + QStringLiteral(" (Preferences)"));
    }
    return false;
}

// True when every window lets the quit go ahead: the preferences first, so that a quit they
// refuse leaves the main window unsaved, unsynced and open; then the main window's close request.
bool App::closeWindowsAsQuit()
{
    return closeOtherWindows() && closeMainWindowAsQuit();
}

bool App::closeMainWindowAsQuit()
{
    QWidget* window = m_main.window;
    if (!window)
        return true;
    // A window still open, visible or hidden, hears the quit as its close request.
    if (!mainWindowClosed())
        return window->close();
    // One that has closed (its close box asked for this quit) gets no second close event.
    return !m_main.closeRequest || !m_main.closeRequest(true);
}

bool App::mainWindowClosed() const
{
    const QWindow* handle = m_main.window ? m_main.window->windowHandle() : nullptr;
    return m_main.window && !(handle && handle->handle());
}

void App::quitCalledOff()
{
    m_quitting = false;
    m_quitGoesAhead = false;
    // Whichever window refused, the main window ends the quit as called off.
    if (m_main.quitCalledOff)
        m_main.quitCalledOff();
    // The program must not run on with no window to reach it. (A window only hidden while the
    // interval scanner runs is reached through the tray icon.)
    if (mainWindowClosed())
        m_main.window->show();
}

bool App::commitSession(bool mayAsk, bool endsSession)
{
    if (mayAsk && endsSession) {
        if (m_quitting)
            return true; // a quit under way decides, and runs the steps once
        // While the window's open still runs (a question of the library's read, or its login, is
        // up) the library in memory is not the user's yet, and a quit of ours would have no loop of
        // the program's to end: it would only close the window and block every later quit. The
        // request is answered at once; the session's die then ends the program as a signal does,
        // and a logout called off leaves the run as it was.
        if (openRunning())
            return true;
        // With someone to ask, logging out is a quit like any other; Qt's own session handling once
        // closed every window here too.
        return requestQuit();
    }
    // Nobody is asked, and nothing ends here: a checkpoint goes on running, and so does a logout
    // that another program calls off (of which Qt tells nothing). The saves only; a quit already in
    // its last steps saves by itself, and a library still being read is not saved over.
    const bool saved = !m_main.saveForSession || m_main.saveForSession();
    // While the window's open still runs (a question of the library's read is up), the session's
    // quit would find no loop of the program's to end: the program ends now, as on a signal.
    if (endsSession && !m_main.window)
        endWithoutAsking();
    return saved;
}

bool App::event(QEvent* event)
{
    if (event->type() != QEvent::Quit)
        return QApplication::event(event);
    if (!m_quitGoesAhead) {
        // A quit from outside the program: on X the session manager's die, which waits for
        // nobody, whatever came before it (a logout's save request, a checkpoint, nothing). No
        // question is asked, not even a quit's being decided now, nor the preferences'; what changed
        // is saved, synced and the clipboard restored, as on a signal, and every running loop ends.
        // (The window's open may still be running, a question of its library's read up: closing
        // the windows would only hide the one still opening and leave the program running.)
        endWithoutAsking();
        return true;
    }
    // Every window agreed to the program's own quit. Qt closes those still open; should one
    // refuse, the quit is off and the next may run.
    const bool handled = QApplication::event(event);
    if (!event->isAccepted()) {
        quitCalledOff();
        return handled;
    }
    // Every running loop ends now. A wait inside one of them (a question that came on its own and
    // waits for the unlock behind the login) gives way: nobody is asked anything more, and what
    // still comes goes to the log.
    m_ended = true;
    UserMessages::endWithoutWaiting();
    return handled;
}

void App::watchTerminationSignals()
{
    m_signals = new TerminationSignals({SIGTERM, SIGHUP, SIGINT}, this);
    connect(m_signals, &TerminationSignals::received, this, &App::endWithoutAsking);
}

bool App::isEnding() const
{
    // A signal that came while the program waited outside the event loop (a ping) is not
    // delivered yet, but the end is asked for all the same.
    return m_ended || m_endingWithoutAsking || (m_signals && m_signals->pending());
}

void App::endWithoutAsking()
{
    // A signal, or a session end during the open, comes from a service stop, a logout or a shutdown,
    // which wait for nobody: no question is asked
    // (not the preferences', whose fields that cannot be taken are dropped, not "Auto Scanner is
    // On"), and one already up is left unanswered. What a quit saves and syncs is done here, once.
    // Nor does it wait for an OK: a message up (a quit's sync naming a file) closes, and the rest go
    // to the log.
    UserMessages::endWithoutWaiting();
    // What changed in the preferences goes into the save below; the log names what could not.
    if (winPrefs* prefs = winPrefs::current())
        prefs->takeOverAtTheEnd();
    // Ending from here on: what answers while the saves below turn the event loop (a connection
    // check's ping) starts nothing more.
    m_endingWithoutAsking = true;
    if (m_main.endSession && !m_main.endSession())
        return; // a quit under way is in its calendar sync and ends the program itself
    endEveryLoop();
}

void App::endEveryLoop()
{
    if (!m_main.window && !m_ending) {
        // The window's open is still running, and the program's own loop has not started: the
        // timer ends that loop too, and any question or login window the open shows afterwards.
        m_ending = new QTimer(this);
        connect(m_ending, &QTimer::timeout, [] { QCoreApplication::exit(0); });
        m_ending->start(0);
    }
    // Every running loop ends, a question's too.
    m_ended = true;
    QCoreApplication::exit(0);
}

QString App::reportText(const QString& location, const QString& kindName, const QString& stackText)
{
    const QChar cr(13);
    return QStringLiteral("Error in Module: ") + location + cr + QStringLiteral("Type: ") + kindName + cr + cr
           + stackText;
}

void App::describe(std::exception_ptr error, QString* kindName, QString* stackText)
{
    kindName->clear();
    stackText->clear();
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const AppError& e) {
        *kindName = AppError::kindName(typeid(e));
        *stackText = e.stack().join(QLatin1Char('\n'));
    } catch (const std::exception& e) {
        *kindName = AppError::kindName(typeid(e));
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        *kindName = type ? AppError::kindName(*type) : QStringLiteral("unknown");
    }
}

bool App::Event_UnhandledException(std::exception_ptr error)
{
    QString kind, stack;
    describe(error, &kind, &stack);
    if (m_reporting > 0 || UserMessages::stillAsking(m_errorQuestion)) {
        // One report at a time: an error that repeats while its question is up, as a box or in
        // the notices (a timer, a paint), would otherwise stack questions without end.
        qCritical("Unhandled %s while an error report is open", qPrintable(kind));
        return true;
    }
    ++m_reporting;
    try {
        HandleTheError(QStringLiteral("App.UnhandledException"), kind, stack);
    } catch (...) {
        --m_reporting;
        QString failedKind, failedStack;
        describe(std::current_exception(), &failedKind, &failedStack);
        qCritical("The error report failed with %s", qPrintable(failedKind));
        return false;
    }
    --m_reporting;
    return true;
}

void App::HandleTheError(const QString& location, const QString& kindName, const QString& stackText)
{
    const QString send = QStringLiteral("&Send Error Report");
    m_errorQuestion = UserMessages::askOnItsOwn(
        nullptr,
        QStringLiteral("An Error Has Occurred"),
        QStringLiteral("Quillory has experienced an unknown error. Please report this error to "
                       "Fernwick to ensure that a fix is made ASAP!"),
        {send, QStringLiteral("Don't Send")},
        0,
        1,
        UserMessages::Kind::Error,
        [this, send, location, kindName, stackText](const QString& answer) {
            if (answer.compare(send, Qt::CaseInsensitive) == 0)
                sendErrorReport(location, kindName, stackText);
        });
}

void App::sendErrorReport(const QString& location, const QString& kindName, const QString& stackText)
{
    const QString text = reportText(location, kindName, stackText);
    auto* feedback = new winFeedback();
    feedback->fldMessage->setPlainText(text);
    // The text area turns the carriage returns into its own line breaks; the clipboard gets
    // the report as it was made.
    QGuiApplication::clipboard()->setText(text);
    feedback->popRegarding->setCurrentIndex(2);
    feedback->show();
}

void App::guarded(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (...) {
        App* app = instance();
        if (!app)
            throw;
        app->Event_UnhandledException(std::current_exception());
    }
}

bool App::notify(QObject* receiver, QEvent* event)
{
    std::exception_ptr error;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        error = std::current_exception();
    }
    // Reported outside the handler: the report may show a box of its own.
    Event_UnhandledException(error);
    return false;
}
