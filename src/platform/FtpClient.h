#pragma once

#include <QObject>
#include <QString>

class CurlRunner;

// Logs in to an FTP server to test the settings, and nothing more. Every line exchanged with the
// server is reported through ftpLog() (the password never appears in it); a server out of reach
// adds the line "Socket error 103: Unable to contact host.". connected() follows when the server
// accepted the log-in. TLS is used when the server offers it, and then its certificate must be
// trusted: one that is not ends the attempt with certificateRejected(), never with a log-in in
// plain text. A user name or password that cannot go to the server as it stands (it holds a line
// break or a null character) ends the attempt with settingRefused() before anything is sent. The
// exchange runs on a worker thread; the signals arrive on the thread that owns the client, and
// deleting the client during an attempt is safe.
class FtpClient : public QObject
{
    Q_OBJECT

public:
    // The settings a log-in can be refused for before it starts.
    enum class Setting
    {
        Username,
        Password
    };
    Q_ENUM(Setting)

    explicit FtpClient(QObject* parent = nullptr);
    ~FtpClient() override;

    QString address;
    int port = 21;
    QString username;
    QString password;
    bool passive = true;
    bool anonymous = false;
    int timeoutSeconds = 15;

    // Starts a log-in with the settings above; one still going is abandoned first.
    void connectToServer();
    // Abandons a log-in still going; it reports nothing more.
    void disconnectFromServer();
    bool isBusy() const;

    // The certificate authorities to trust instead of the system's; only tests set it.
    static void setCaFileForTests(const QString& path);

signals:
    void ftpLog(const QString& line);
    void connected();
    // The server offered TLS but its certificate could not be verified; reason is libcurl's.
    // finished(false) follows.
    void certificateRejected(const QString& reason);
    // The setting holds a CR, LF or NUL: the server would take what follows a line break as a
    // command of its own (a password "pw\r\nDELE index.html" deletes a file), so nothing was sent.
    // finished(false) follows.
    void settingRefused(FtpClient::Setting setting);
    // The attempt is over: after connected(), or after the last log line of a failure.
    void finished(bool loggedIn);

private:
    void onFinished(int code, const QString& detail);
    void refuse(Setting setting);

    CurlRunner* m_runner;
    quint64 m_attempt = 0;
};
