#include "platform/FtpClient.h"

#include "platform/CurlRunner.h"

#include <QUrl>

#include <curl/curl.h>

namespace {

QString& caFile()
{
    static QString path;
    return path;
}

int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
        return 0;
    auto* transfer = static_cast<CurlRunner::Transfer*>(user);
    const QString text = QString::fromUtf8(data, qsizetype(size));
    for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // Whatever was sent with the password is part of it as far as the log is concerned.
        if (type == CURLINFO_HEADER_OUT && line.startsWith(QLatin1String("PASS"), Qt::CaseInsensitive)) {
            transfer->report(QStringLiteral("PASS ****"));
            break;
        }
        transfer->report(line);
    }
    return 0;
}

struct Login
{
    QByteArray url;
    QByteArray user;
    QByteArray password;
    bool passive = true;
    long timeout = 15;
    QByteArray ca;
};

// Runs on the worker thread.
CurlRunner::Outcome logIn(const Login& login, CurlRunner::Transfer& transfer)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return {CURLE_FAILED_INIT, {}};
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, login.url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, login.user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, login.password.constData());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L); // log in, look, leave: no transfer
    // TLS when the server offers it; its certificate is verified (libcurl's default), and a
    // failed check ends the attempt: libcurl never falls back to plain text after a handshake.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    if (!login.ca.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, login.ca.constData());
    curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, login.passive ? 1L : 0L);
    if (!login.passive)
        curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, login.timeout);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, login.timeout * 2);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &transfer);
    const int rc = transfer.perform(curl);
    curl_easy_cleanup(curl);
    return {rc, QString::fromUtf8(error)};
}

} // namespace

FtpClient::FtpClient(QObject* parent)
    : QObject(parent)
    , m_runner(new CurlRunner(this))
{
    connect(m_runner, &CurlRunner::reported, this, &FtpClient::ftpLog);
    connect(m_runner, &CurlRunner::finished, this, &FtpClient::onFinished);
}

FtpClient::~FtpClient() = default;

void FtpClient::setCaFileForTests(const QString& path)
{
    caFile() = path;
}

void FtpClient::connectToServer()
{
    if (!anonymous && !CurlRunner::fitsOneCommandLine(username)) {
        refuse(Setting::Username);
        return;
    }
    if (!anonymous && !CurlRunner::fitsOneCommandLine(password)) {
        refuse(Setting::Password);
        return;
    }
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(address.trimmed());
    url.setPort(port);
    url.setPath(QStringLiteral("/"));
    Login login;
    login.url = url.toEncoded();
    login.user = (anonymous ? QStringLiteral("anonymous") : username).toUtf8();
    login.password = anonymous ? QByteArray() : password.toUtf8();
    login.passive = passive;
    login.timeout = long(qMax(1, timeoutSeconds));
    login.ca = caFile().toLocal8Bit();
    ++m_attempt;
    m_runner->start([login](CurlRunner::Transfer& transfer) { return logIn(login, transfer); });
}

void FtpClient::refuse(Setting setting)
{
    // Like any other end of an attempt, this one arrives after connectToServer() returned.
    m_runner->cancel();
    const quint64 attempt = ++m_attempt;
    QMetaObject::invokeMethod(
        this,
        [this, attempt, setting] {
            if (m_attempt == attempt)
                emit settingRefused(setting);
            if (m_attempt == attempt)
                emit finished(false);
        },
        Qt::QueuedConnection);
}

void FtpClient::disconnectFromServer()
{
    ++m_attempt;
    m_runner->cancel();
}

bool FtpClient::isBusy() const
{
    return m_runner->isBusy();
}

void FtpClient::onFinished(int code, const QString& detail)
{
    // A receiver may abandon or restart the attempt from any of these signals; what follows
    // then belongs to an attempt that no longer counts.
    const quint64 attempt = m_attempt;
    const auto current = [this, attempt] { return m_attempt == attempt; };
    const bool ok = code == CURLE_OK;
    if (!ok && code != CURLE_ABORTED_BY_CALLBACK) {
        const QString words = QString::fromUtf8(curl_easy_strerror(CURLcode(code)));
        emit ftpLog(words);
        // The line a caller recognises a server out of reach by, whatever the library's words.
        if (current() &&
            (code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_CONNECT || code == CURLE_OPERATION_TIMEDOUT))
            emit ftpLog(QStringLiteral("Socket error 103: Unable to contact host."));
        if (current() && (code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_ISSUER_ERROR))
            emit certificateRejected(detail.isEmpty() ? words : detail);
    }
    if (ok) {
        emit connected();
        emit finished(true);
    } else if (current()) {
        emit finished(false);
    }
}
