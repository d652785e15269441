/*
 * Sends one queued mail at a time through libcurl and turns its result into a sentence for the
 * log. send() queues a Job while another is on its way; start() checks it, builds a Mail of plain
 * bytes from it, and hands perform() to the CurlRunner. onFinished() reports the result and calls
 * next(), which clears m_sending and starts the oldest waiting Job. A Job that fails its checks is
 * reported from the event loop and is followed by next() in the same way, so the queue keeps
 * moving.
 */
#include "platform/SmtpSender.h"

#include "platform/CurlRunner.h"

#include <QUrl>

#include <curl/curl.h>
#include <algorithm>
#include <cstring>

namespace {

// Empty by default, and then no CAINFO is set and libcurl keeps its own trust store; a path set
// here applies to every later start().
QString& caFile()
{
    static QString path;
    return path;
}

struct Upload
{
    QByteArray data;
    qsizetype at = 0;
};

// libcurl's read callback: it copies the next bytes of the message, up to size*count, and moves
// the position on. Once everything is copied it returns 0, which ends the upload.
size_t readMessage(char* buffer, size_t size, size_t count, void* user)
{
    auto* upload = static_cast<Upload*>(user);
    const size_t left = size_t(upload->data.size() - upload->at);
    const size_t n = std::min(left, size * count);
    std::memcpy(buffer, upload->data.constData() + upload->at, n);
    upload->at += qsizetype(n);
    return n;
}

// The server's last reply line, kept from libcurl's debug stream: its refusal texts say more
// than libcurl's own summary. Secrets never pass through here: only what the server sent.
struct Transcript
{
    QByteArray lastReply;
};

// Each non-empty line the server sends replaces the previous one, so after the transfer only the
// last reply is left; returning 0 lets libcurl go on.
int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    if (type == CURLINFO_HEADER_IN) {
        QByteArray line(data, qsizetype(size));
        line = line.trimmed();
        if (!line.isEmpty())
            static_cast<Transcript*>(user)->lastReply = line;
    }
    return 0;
}

struct Mail
{
    QByteArray url;
    QByteArray user;
    QByteArray password;
    QByteArray from;
    QList<QByteArray> recipients;
    QByteArray message;
    // In seconds; start() always overwrites it with at least 1.
    long timeout = 30;
    QByteArray ca;
};

// Runs on the worker thread. The outcome's detail is the server's last reply.
CurlRunner::Outcome perform(const Mail& mail, CurlRunner::Transfer& transfer)
{
    // Without a handle, nothing was set up and there is nothing to free.
    CURL* curl = curl_easy_init();
    if (!curl)
        return {CURLE_FAILED_INIT, {}};
    Upload upload{mail.message, 0};
    Transcript transcript;
    curl_slist* rcpt = nullptr;
    for (const QByteArray& r : mail.recipients)
        rcpt = curl_slist_append(rcpt, ("<" + r + ">").constData());
    const QByteArray mailFrom = "<" + mail.from + ">";

    curl_easy_setopt(curl, CURLOPT_URL, mail.url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, mail.user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, mail.password.constData());
    // smtps is TLS from the first byte; on smtp the upgrade is required, never optional.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!mail.ca.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, mail.ca.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mailFrom.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // The connect phase gets at most 15 seconds of the whole budget: a timeout of 30 gives 15 to
    // connect and 30 in all, while a timeout of 5 gives 5 for both.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, std::min(mail.timeout, 15L));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, mail.timeout);
    // Verbose output has to be on, or onDebug never sees the server's lines.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &transcript);
    const int rc = transfer.perform(curl);
    // The recipient list and the handle are freed only after perform() has returned, because
    // libcurl uses both while it sends.
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    // Capped at 200 bytes so that a long server reply still fits a log line.
    return {rc, QString::fromUtf8(transcript.lastReply.left(200))};
}

// What a failure means, in words a user can act on. The settings live behind the scanner
// window's "Mail Server..." button.
QString meaning(int code)
{
    switch (code) {
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("the mail server offers no encryption on this port, and alerts are only sent "
                              "encrypted; choose the server's TLS port or the other security setting under Mail "
                              "Server...");
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("no encrypted connection could be made with the mail server; check the port and "
                              "the security setting under Mail Server...: port 465 usually takes TLS from the "
                              "start, 587 STARTTLS");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("the mail server's certificate is not trusted by this computer or is made out to "
                              "another name, so no alert was sent to it; check the server name under Mail "
                              "Server...");
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("the mail server refused the log-in; check the user name and password under Mail "
                              "Server...");
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("the mail server's name could not be found; check the server name under Mail "
                              "Server... and the internet connection");
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("the mail server could not be reached; check the internet connection and the "
                              "server name and port under Mail Server...");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return QStringLiteral("the mail server turned the alert down or broke the connection off; its answer "
                              "may say why");
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UPLOAD_FAILED:
        return QStringLiteral("the mail server did not take the alert; its answer may say why");
    default:
        return QStringLiteral("the alert could not be sent");
    }
}

} // namespace

QString SmtpSender::failureText(int curlCode, const QString& serverReply)
{
    // Codes that mean the server refused or broke off are the only ones where its last reply
    // explains the failure; for other codes the reply is left out even when there is one.
    QString words = QString::fromUtf8(curl_easy_strerror(CURLcode(curlCode)));
    const bool serverSaid = curlCode == CURLE_LOGIN_DENIED || curlCode == CURLE_SEND_ERROR ||
                            curlCode == CURLE_RECV_ERROR || curlCode == CURLE_WEIRD_SERVER_REPLY ||
                            curlCode == CURLE_UPLOAD_FAILED;
    if (serverSaid && !serverReply.isEmpty())
        words += QStringLiteral("; the server said: %1").arg(serverReply);
    // Example: CURLE_LOGIN_DENIED with the reply "535 Authentication failed" gives the log-in
    // advice, then in brackets libcurl's own wording followed by "; the server said: 535
    // Authentication failed".
    return QStringLiteral("%1 (%2)").arg(meaning(curlCode), words);
}

SmtpSender::SmtpSender(QObject* parent)
    : QObject(parent)
    , m_runner(new CurlRunner(this))
{
    connect(m_runner, &CurlRunner::finished, this, &SmtpSender::onFinished);
}

SmtpSender::~SmtpSender() = default;

void SmtpSender::setCaFileForTests(const QString& path)
{
    caFile() = path;
}

void SmtpSender::send(const Account& account, const QStringList& recipients, const QByteArray& message)
{
    Job job{account, recipients, message};
    // A message is already on its way: this Job joins the back of the queue and is started by
    // next().
    if (m_sending) {
        m_waiting.push_back(std::move(job));
        return;
    }
    start(job);
}

void SmtpSender::start(const Job& job)
{
    // Set before any check, so a Job that fails its checks still blocks sends until its queued
    // failure runs next().
    m_sending = true;
    // libcurl sends the sender in MAIL FROM as it stands: after a line break, the rest would reach
    // the server as commands of their own (another RCPT TO, say). The user name is the sender
    // when none is set.
    const QString unfit = !CurlRunner::fitsOneCommandLine(job.account.user)     ? QStringLiteral("User Name")
                          : !CurlRunner::fitsOneCommandLine(job.account.sender) ? QStringLiteral("Sender")
                                                                                : QString();
    // The reasons are checked in a fixed order: a missing recipient is reported first, then a
    // missing server, then an unfit user name or sender.
    if (!job.account.isSet() || job.recipients.isEmpty() || !unfit.isEmpty()) {
        const QString why = job.recipients.isEmpty() ? QStringLiteral("there is no recipient")
                            : !job.account.isSet()   ? QStringLiteral("no mail server is set up")
                                                     : QStringLiteral("nothing was sent: the %1 under Mail Server... "
                                                                      "holds a line break or a null character, which "
                                                                      "the mail server would take as a command of its "
                                                                      "own")
                                                         .arg(unfit);
        // The failure is posted through the event loop rather than emitted here, so send() returns
        // before failed() arrives, just as it does for a real transfer.
        QMetaObject::invokeMethod(
            this,
            [this, why] {
                emit failed(why);
                next();
            },
            Qt::QueuedConnection);
        return;
    }
    QUrl url;
    url.setScheme(job.account.security == Security::ImplicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"));
    url.setHost(job.account.host.trimmed());
    url.setPort(job.account.port > 0 ? job.account.port : (job.account.security == Security::ImplicitTls ? 465 : 587));
    Mail mail;
    mail.url = url.toEncoded();
    mail.user = job.account.user.toUtf8();
    mail.password = job.account.password.toUtf8();
    mail.from = job.account.from().toUtf8();
    for (const QString& r : job.recipients)
        mail.recipients.append(r.toUtf8());
    mail.message = job.message;
    // A timeout of zero or below would turn into 0, which libcurl reads as no limit, so 1 second
    // is the least allowed.
    mail.timeout = long(std::max(1, timeoutSeconds));
    mail.ca = caFile().toLocal8Bit();
    // The lambda takes its own copy of Mail, so the Job and the account may go away while the
    // transfer runs.
    m_runner->start([mail](CurlRunner::Transfer& transfer) { return perform(mail, transfer); });
}

void SmtpSender::onFinished(int code, const QString& serverReply)
{
    if (code == CURLE_OK)
        emit sent();
    else
        emit failed(failureText(code, serverReply));
    // next() runs whatever the result, so a failed message is never retried.
    next();
}

void SmtpSender::next()
{
    // Cleared first: start() sets it again only if a Job is waiting.
    m_sending = false;
    if (m_waiting.empty())
        return;
    const Job job = std::move(m_waiting.front());
    m_waiting.pop_front();
    start(job);
}
