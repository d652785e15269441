#include "platform/FtpClient.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUrl>

#include <curl/curl.h>
#include <thread>

namespace {

struct Job
{
    QPointer<FtpClient> client;
    std::shared_ptr<std::atomic_bool> cancel;
};

// Hands work to the client's thread; a client gone by then gets nothing.
template <typename F> void post(const Job& job, F&& f)
{
    QMetaObject::invokeMethod(
        qApp,
        [client = job.client, cancel = job.cancel, f = std::forward<F>(f)] {
            if (client && !*cancel)
                f(client.data());
        },
        Qt::QueuedConnection);
}

int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
        return 0;
    const Job& job = *static_cast<Job*>(user);
    const QString text = QString::fromUtf8(data, qsizetype(size));
    for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (type == CURLINFO_HEADER_OUT && line.startsWith(QLatin1String("PASS"), Qt::CaseInsensitive))
            line = QStringLiteral("PASS ****");
        post(job, [line](FtpClient* c) { emit c->ftpLog(line); });
    }
    return 0;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Job*>(user)->cancel->load() ? 1 : 0;
}

void run(Job job, QByteArray url, QByteArray user, QByteArray pass, bool passive, long timeout)
{
    CURL* curl = curl_easy_init();
    bool ok = false;
    if (curl) {
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, pass.constData());
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L); // log in, look, leave: no transfer
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
        curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, passive ? 1L : 0L);
        if (!passive)
            curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout * 2);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, onDebug);
        curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &job);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &job);
        const CURLcode rc = curl_easy_perform(curl);
        long reply = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
        ok = rc == CURLE_OK;
        if (!ok && rc != CURLE_ABORTED_BY_CALLBACK) {
            const QString why = QString::fromUtf8(curl_easy_strerror(rc));
            post(job, [why](FtpClient* c) { emit c->ftpLog(why); });
            // The line a caller recognises a server out of reach by, whatever the library's words.
            if (rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_CONNECT || rc == CURLE_OPERATION_TIMEDOUT)
                post(job, [](FtpClient* c) {
                    emit c->ftpLog(QStringLiteral("Socket error 103: Unable to contact host."));
                });
        }
        curl_easy_cleanup(curl);
    }
    post(job, [ok](FtpClient* c) {
        if (ok)
            emit c->connected();
        emit c->finished(ok);
    });
}

} // namespace

FtpClient::FtpClient(QObject* parent)
    : QObject(parent)
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(initialised);
    connect(this, &FtpClient::finished, this, [this] { m_cancel.reset(); });
}

FtpClient::~FtpClient()
{
    disconnectFromServer();
}

void FtpClient::connectToServer()
{
    disconnectFromServer();
    m_cancel = std::make_shared<std::atomic_bool>(false);

    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(address.trimmed());
    url.setPort(port);
    url.setPath(QStringLiteral("/"));
    const QString user = anonymous ? QStringLiteral("anonymous") : username;
    const QString pass = anonymous ? QString() : password;
    std::thread(
        run, Job{this, m_cancel}, url.toEncoded(), user.toUtf8(), pass.toUtf8(), passive, long(qMax(1, timeoutSeconds)))
        .detach();
}

void FtpClient::disconnectFromServer()
{
    if (m_cancel)
        m_cancel->store(true);
    m_cancel.reset();
}

bool FtpClient::isBusy() const
{
    return m_cancel != nullptr;
}
