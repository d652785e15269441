#pragma once

#include <QObject>
#include <QString>

class CurlRunner;

// Logs in to an FTP server to test the settings, and nothing more. Every line exchanged with the
// server is reported through ftpLog() (the password never appears in it); a server out of reach
// adds the line "Socket error 103: Unable to contact host.". connected() follows when the server
// accepted the log-in. TLS is used when the server offers it, and then its certificate must be
// trusted: one that is not ends the attempt with certificateRejected(), never with a log-in in
// plain text. The exchange runs on a worker thread; the signals arrive on the thread that owns
// the client, and deleting the client during an attempt is safe.
class FtpClient : public QObject
{
    Q_OBJECT

public:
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
    // The attempt is over: after connected(), or after the last log line of a failure.
    void finished(bool loggedIn);

private:
    void onFinished(int code, const QString& detail);

    CurlRunner* m_runner;
    quint64 m_attempt = 0;
};
