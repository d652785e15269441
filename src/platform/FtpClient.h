#pragma once

#include <QObject>
#include <QString>

class CurlRunner;

// Logs in to an FTP server to test the settings, and nothing more. Every line exchanged with the
// server is reported through ftpLog() (the password never appears in it); a server out of reach
// adds the line "Socket error 103: Unable to contact host.". connected() follows when the server
// accepted the log-in. TLS is used when the server offers it. The exchange runs on a worker
// thread; the signals arrive on the thread that owns the client, and deleting the client during
// an attempt is safe.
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

signals:
    void ftpLog(const QString& line);
    void connected();
    // The attempt is over: after connected(), or after the last log line of a failure.
    void finished(bool loggedIn);

private:
    void onFinished(int code);

    CurlRunner* m_runner;
    quint64 m_attempt = 0;
};
