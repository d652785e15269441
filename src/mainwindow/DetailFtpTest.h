#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

class winMain;

// The FTP settings test of the detail pane: logs in to the shown domain's FTP server with the
// pane's login and password, spins the wheel meanwhile, and ends with the check mark sliding in
// or with a message saying why it failed; when the settings on show changed meanwhile it ends
// with neither. It always ends: a server that stays silent runs into the time-out and counts as
// not contacted.
class DetailFtpTest : public QObject
{
    Q_OBJECT

public:
    explicit DetailFtpTest(winMain* window);

    enum class Failure
    {
        None,
        Contact,     // the server could not be reached, or did not answer in time
        Login,       // the server refused the user name or password
        Certificate, // the server offered TLS with a certificate that could not be verified
        LineBreak    // the login or password holds a line break or a null character: nothing was sent
    };

    // Port and time-out of the test (21 and 20 s; tests use their own server and a short wait).
    int port = 21;
    int timeoutMs = 20000;

    // Starts a test with the pane's current FTP fields; one still running is dropped first.
    void start();
    // Ends a running test silently and takes the check mark away (a new domain is shown).
    void reset();
    bool isRunning() const { return m_running; }

    // The pop-up of the FTP action button: "Login to FTP Server" and "Test FTP Settings".
    void showMenu();
    // Opens the FTP address in the default program. The password stays out of the address
    // (other users could read it in the process list); it is put on the clipboard for 15 s, and
    // taken off again at once when no program takes the address.
    void openInFtpProgram();
    // Test seam: when set, showMenu asks this for the chosen item's text instead of a menu.
    std::function<QString(const QStringList& items)> chooseMenuItem;

    // The FTP client's events.
    void logLine(const QString& line);
    void loggedIn();

    // An FTP field was edited: an earlier result no longer applies, so a check mark in sight goes.
    void settingsEdited();
    // The slides of the check mark over the server field's right end.
    void slideCheckOut();
    void slideCheckIn();

    // What a log line means for the test: the contact failure, the refused log-in or nothing.
    // lastCommand is the last command the client sent ("USER", "PASS", ...).
    static Failure classify(const QString& line, const QString& lastCommand);
    // "ftp://" + login + "@" + server, every part escaped; empty for a server that is no host.
    static QUrl addressFor(const QString& login, const QString& server);

private:
    // The item chosen in the pop-up ("Login to FTP Server", "Test FTP Settings"); nothing for none.
    void runMenuItem(const QString& chosen);

    // What a test tries: the shown domain and its FTP fields.
    struct Settings
    {
        QString domainId;
        QString server;
        QString login;
        QString password;
        bool operator==(const Settings&) const = default;
    };
    Settings shownSettings() const;

    void fail(Failure failure, const QString& detail = QString());
    // Ends the test; true when its result still speaks for the settings on show. One that was
    // tried with other settings (edited or another domain shown meanwhile) shows nothing: neither
    // the check mark nor a failure may be taken for a verdict on values never tried.
    bool finish();

    winMain* m_window;
    QTimer m_timeout;
    QString m_lastCommand;
    Settings m_tried;
    bool m_running = false;
};
