#pragma once

#include "mainwindow/MainWindowLink.h"
#include "platform/ApplicationQuit.h"
#include "platform/CommandTarget.h"

#include <QApplication>
#include <QPointer>

#include <exception>
#include <functional>

class MyNotificationCenter;
class TerminationSignals;
class TrayIcon;
class QTimer;
class QWidget;

// The application object: start-up and quit, the application's five menu commands, its part of
// the menu update, and the report of errors that escape an event handler.
class App : public QApplication, public CommandTarget, public ApplicationQuit
{
    Q_OBJECT

public:
    using MainWindowLink = ::MainWindowLink;

    App(int& argc, char** argv);
    ~App() override;

    // The application object, or null when the running QApplication is not an App.
    static App* instance();

    // The open handler: run once after construction, before the main window is made.
    void Event_Open();
    // The close handler: runs when the application is about to quit.
    void Event_Close();
    // The re-open request (a second start of the program, the tray icon): shows the main window.
    // Class and identifier are compared ignoring case with "aevt"/"rapp". Always returns false.
    bool Event_HandleAppleEvent(const QString& eventClass, const QString& eventID);

    void Event_EnableMenuItems() override;

    // Turns an exception nobody caught into the error report. Returns true once the report ran,
    // false when the report itself failed.
    bool Event_UnhandledException(std::exception_ptr error);
    // The report: asks "An Error Has Occurred" (in the notices when the error came on its own); on
    // "&Send Error Report" opens a new feedback window with the report text and topic "Bug" and
    // puts the same text on the clipboard.
    void HandleTheError(const QString& location, const QString& kindName, const QString& stackText);
    void sendErrorReport(const QString& location, const QString& kindName, const QString& stackText);

    // The report text: "Error in Module: " location CR "Type: " kind CR CR stack (CR = 13).
    static QString reportText(const QString& location, const QString& kindName, const QString& stackText);
    // Kind name and stack text (frames joined by "\n") of an exception.
    static void describe(std::exception_ptr error, QString* kindName, QString* stackText);

    // Runs fn and reports anything it throws (for code that runs outside Qt's event delivery,
    // or inside signal connections where an exception must not cross Qt).
    static void guarded(const std::function<void()>& fn);

    // The application's menu handlers.
    bool _appleAboutQuillory_Action();
    bool _applePreferences_Action();
    bool _FileBackupDomainLibrary_Action();
    bool _HelpCheckForUpdate_Action();
    bool _windowMainWindow_Action();

    // Links the main window; while it is hidden, a tray icon leads back to it.
    void setMainWindow(const MainWindowLink& link);
    const MainWindowLink& mainWindow() const { return m_main; }

    // A quit that may ask (File > Quit, Ctrl+Q, the tray's Quit, the quit that closing the window
    // asks for, a logout that may ask): the preferences close first and may refuse; then the main
    // window's close request decides, asking its question and running the calendar sync. Answers
    // whether the quit goes ahead; one called off leaves the main window open and the next quit
    // free to run. A request while another quit is being decided is dropped, so the quit steps
    // run once.
    bool requestQuit() override;
    bool closeOtherWindows() override;
    // The session manager asks the program to save. For a logout (endsSession) with someone to ask
    // it is a quit. Otherwise (a checkpoint, or a logout that may not ask) the library and the window
    // file are saved without a question and the program runs on as it was, the idle lock included:
    // a logout may still be called off. The session's die after a logout then ends the program as
    // a signal does, saving again what changed meanwhile (the preferences' unconfirmed changes are
    // dropped). False: the user called the logout off, or a file could not be saved (the session
    // manager hears that the save failed). While the main window is still opening, a
    // logout with someone to ask starts no quit: it answers at once, and the session's end that may
    // follow ends the program as a signal does.
    bool commitSession(bool mayAsk, bool endsSession = true);
    // SIGTERM, SIGHUP and SIGINT end the program without asking anything, as a session end that
    // may not ask does: saves, calendar sync, then every running loop ends. While the library is
    // still being read (its questions up) nothing is saved or synced: the files stay as they are.
    // A signal the program was started with ignored (a background job of a script, nohup) stays
    // ignored.
    void watchTerminationSignals();
    bool isQuitting() const override { return m_quitting; }
    bool isEnding() const override;
    void setQuitting(bool on);

    // The notification centre, made by Event_Open; the scanner's alerts go through it.
    MyNotificationCenter* m = nullptr;

    // Version data.
    static constexpr int MajorVersion = 3;
    static constexpr int MinorVersion = 0;
    static constexpr int BugVersion = 0;
    static constexpr double CurrentVersion = 3.0;
    static QString shortVersion();  // "3.0"
    static QString longVersion();   // "v3.0.0 (final)"

    bool notify(QObject* receiver, QEvent* event) override;

protected:
    bool event(QEvent* event) override;

private:
    bool closeWindowsAsQuit();
    bool closeMainWindowAsQuit();
    bool mainWindowClosed() const;
    void quitCalledOff();
    // The main window is linked but still opening: its open handler, with the library's read and
    // the questions inside it, has not returned yet.
    bool openRunning() const { return m_main.endSession && !m_main.window; }
    // What a signal does: the steps of a quit that cannot ask, then every running loop ends.
    void endWithoutAsking();
    // Ends every running loop; while the window's open still runs, each loop it starts later too.
    void endEveryLoop();

    MainWindowLink m_main;
    TrayIcon* m_tray = nullptr;
    TerminationSignals* m_signals = nullptr;
    bool m_quitting = false;
    bool m_quitGoesAhead = false;    // every window agreed; Qt's quit now ends the loop
    int m_reporting = 0;
    quint64 m_errorQuestion = 0; // the error's question in the main window's notices, 0: none
    QTimer* m_ending = nullptr; // ends each loop as it starts, once the program ends during the open
    bool m_ended = false;       // every loop was told to end: nothing more is asked or started
    bool m_endingWithoutAsking = false; // a signal's or a session's end is under way
};
