#include "platform/SmtpSender.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUrl>

#include <curl/curl.h>
#include <cstring>
#include <thread>

namespace {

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

// Runs on a worker thread; returns an empty text when the message went out.
QString perform(const QByteArray& url,
                const QByteArray& user,
                const QByteArray& password,
                const QByteArray& from,
                const QList<QByteArray>& recipients,
                const QByteArray& message,
                long timeout,
                const QByteArray& ca)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return QStringLiteral("the mail library could not start");
    Upload upload{message, 0};
    Transcript transcript;
    curl_slist* rcpt = nullptr;
    for (const QByteArray& r : recipients)
        rcpt = curl_slist_append(rcpt, ("<" + r + ">").constData());
    const QByteArray mailFrom = "<" + from + ">";

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    // smtps is TLS from the first byte; on smtp the upgrade is required, never optional.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mailFrom.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, std::min(timeout, 15L));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &transcript);
    const CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    if (rc == CURLE_OK)
        return QString();
    QString why = QString::fromUtf8(curl_easy_strerror(rc));
    const bool serverSaid = rc == CURLE_LOGIN_DENIED || rc == CURLE_SEND_ERROR || rc == CURLE_RECV_ERROR ||
                            rc == CURLE_WEIRD_SERVER_REPLY || rc == CURLE_UPLOAD_FAILED;
    if (serverSaid && !transcript.lastReply.isEmpty())
        why += QStringLiteral(" (the server said: %1)").arg(QString::fromUtf8(transcript.lastReply.left(200)));
    return why;
}

} // namespace

SmtpSender::SmtpSender(QObject* parent)
    : QObject(parent)
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(initialised);
}

SmtpSender::~SmtpSender()
{
    if (m_cancel)
        m_cancel->store(true);
}

void SmtpSender::setCaFileForTests(const QString& path)
{
    caFile() = path;
}

void SmtpSender::send(const Account& account, const QStringList& recipients, const QByteArray& message)
{
    Job job{account, recipients, message};
    if (isBusy()) {
        m_waiting = std::make_unique<Job>(std::move(job));
        return;
    }
    start(job);
}

void SmtpSender::start(const Job& job)
{
    if (!job.account.isSet() || job.recipients.isEmpty()) {
        const QString why = job.recipients.isEmpty() ? QStringLiteral("there is no recipient")
                                                     : QStringLiteral("no mail server is set up");
        QMetaObject::invokeMethod(this, [this, why] { emit failed(why); }, Qt::QueuedConnection);
        return;
    }
    m_cancel = std::make_shared<std::atomic_bool>(false);
    QUrl url;
    url.setScheme(job.account.security == Security::ImplicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"));
    url.setHost(job.account.host.trimmed());
    url.setPort(job.account.port > 0 ? job.account.port : (job.account.security == Security::ImplicitTls ? 465 : 587));
    QList<QByteArray> rcpts;
    for (const QString& r : job.recipients)
        rcpts.append(r.toUtf8());
    QPointer<SmtpSender> self(this);
    std::thread([self,
                 cancel = m_cancel,
                 url = url.toEncoded(),
                 user = job.account.user.toUtf8(),
                 password = job.account.password.toUtf8(),
                 from = job.account.from().toUtf8(),
                 rcpts,
                 message = job.message,
                 timeout = long(std::max(1, timeoutSeconds)),
                 ca = caFile().toLocal8Bit()] {
        const QString why = perform(url, user, password, from, rcpts, message, timeout, ca);
        QMetaObject::invokeMethod(
            qApp,
            [self, cancel, why] {
                if (!self || *cancel)
                    return;
                if (why.isEmpty())
                    emit self->sent();
                else
                    emit self->failed(why);
                self->onDone();
            },
            Qt::QueuedConnection);
    }).detach();
}

void SmtpSender::onDone()
{
    m_cancel.reset();
    if (m_waiting) {
        const std::unique_ptr<Job> next = std::move(m_waiting);
        start(*next);
    }
}
