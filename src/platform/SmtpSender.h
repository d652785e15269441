#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>

class CurlRunner;

// Sends one e-mail through the user's own SMTP account with libcurl: TLS from the first byte
// (implicit) or upgraded with STARTTLS, always with the server's certificate verified, and a
// log-in. One message is on its way at a time and the others wait their turn in the order they
// were given; a message that fails is reported and dropped, never sent again. One whose user name
// or sender holds a line break or a null character fails before anything is sent. The transfer runs
// on a worker thread; the signals arrive on the sender's thread, and deleting the sender while a
// message is on its way is safe (that message and those waiting are dropped).
class SmtpSender : public QObject
{
    Q_OBJECT

public:
    enum class Security
    {
        ImplicitTls = 0, // smtps, usually port 465
        StartTls = 1     // smtp with a required STARTTLS, usually port 587
    };

    struct Account
    {
        QString host;
        int port = 465;
        Security security = Security::ImplicitTls;
        QString user;
        QString password;
        QString sender; // the From address; the user name when empty
        QString from() const { return sender.isEmpty() ? user : sender; }
        bool isSet() const { return !host.isEmpty() && !from().isEmpty(); }
    };

    explicit SmtpSender(QObject* parent = nullptr);
    ~SmtpSender() override;

    // Sends message (headers and body, CRLF line ends) to recipients. While a message is on its
    // way, a new one joins the end of the queue.
    void send(const Account& account, const QStringList& recipients, const QByteArray& message);
    bool isBusy() const { return m_sending; }
    qsizetype waiting() const { return qsizetype(m_waiting.size()); }

    int timeoutSeconds = 30;

    // The certificate authorities to trust instead of the system's; only tests set it.
    static void setCaFileForTests(const QString& path);

    // Why a message failed, for the scanner log: what libcurl's result means in words a user can
    // act on, then libcurl's own words and, where it explains the refusal, the server's last reply.
    static QString failureText(int curlCode, const QString& serverReply = QString());

signals:
    void sent();
    // reason: the server's answer or libcurl's description, a sentence for the scanner log.
    void failed(const QString& reason);

private:
    struct Job
    {
        Account account;
        QStringList recipients;
        QByteArray message;
    };
    void start(const Job& job);
    void onFinished(int code, const QString& serverReply);
    void next();

    CurlRunner* m_runner;
    bool m_sending = false;
    std::deque<Job> m_waiting;
};
