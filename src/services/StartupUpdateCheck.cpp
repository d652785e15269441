/*
 * start sends one network-only request for the version file and arms a single-shot timer. A
 * progress handler aborts a body that grows past MaxBodyBytes. The reply's end, the time-out and
 * that abort all pass through onReplyFinished. It stops the timer, releases the reply, parses the
 * body and, only for a number above the version read at start, beeps, emits newerVersionFound and
 * calls the hook. finished is emitted on every path.
 */
#include "services/StartupUpdateCheck.h"

#include "platform/UserMessages.h"
#include "store/Globals.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

StartupUpdateCheck::StartupUpdateCheck(const QUrl& baseUrl, QObject* parent)
    : QObject(parent)
    , m_baseUrl(baseUrl)
    , m_network(new QNetworkAccessManager(this))
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &StartupUpdateCheck::onTimeout);
}

StartupUpdateCheck::~StartupUpdateCheck()
{
    if (m_reply) {
        // Disconnecting first keeps the abort from reaching onReplyFinished while this object is
        // being destroyed, so no signal is sent from a half-destroyed object.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

QString StartupUpdateCheck::versionFilePath()
{
    return QStringLiteral("/software/qvry/updater.txt");
}

QUrl StartupUpdateCheck::versionFileUrl() const
{
    return makerFileUrl(m_baseUrl, versionFilePath());
}

QUrl StartupUpdateCheck::makerFileUrl(const QUrl& baseUrl, const QString& path)
{
    QUrl url = baseUrl;
    QString basePath = url.path();
    // Trailing slashes are stripped so base and path join with one slash: a base path of "/a//"
    // plus "/x" gives "/a/x".
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    return url;
}

bool StartupUpdateCheck::wanted(Qt::KeyboardModifiers held)
{
    return Globals::checkForUpdate && !(held & Qt::AltModifier);
}

std::optional<double> StartupUpdateCheck::parseVersion(const QByteArray& body)
{
    // Up to six digits, optionally a dot and up to six more: "2.5\n" gives 2.5, while "v2",
    // "1.2.3" or an empty body give nothing.
    static const QRegularExpression plainNumber(QStringLiteral("^\\s*(\\d{1,6}(?:\\.\\d{1,6})?)\\s*$"));
    const QRegularExpressionMatch match = plainNumber.match(QString::fromLatin1(body));
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok); // QString::toDouble ignores the locale
    if (!ok)
        return std::nullopt;
    return value;
}

void StartupUpdateCheck::start()
{
    if (m_reply)
        return;
    if (!m_baseUrl.isValid() || m_baseUrl.isEmpty()) {
        // Queued so that a caller who connects to finished after start returns still receives it.
        QMetaObject::invokeMethod(
            this, [this] { emit finished(false); }, Qt::QueuedConnection);
        return;
    }
    // The current version is read at each start, so the comparison uses the value at that moment.
    m_currentVersion = Globals::currentVersion;
    m_answered = false;
    QNetworkRequest request(versionFileUrl());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &StartupUpdateCheck::onReplyFinished);
    // The version file is a few bytes; anything bigger is not one.
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        // The abort ends the reply with an error, so onReplyFinished finds no version.
        if (received > MaxBodyBytes && m_reply)
            m_reply->abort();
    });
    m_timer->start(m_timeout);
}

void StartupUpdateCheck::onTimeout()
{
    if (m_reply)
        m_reply->abort(); // finishes the reply with OperationCanceledError
}

void StartupUpdateCheck::onReplyFinished()
{
    m_timer->stop();
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    std::optional<double> version;
    // An error page's body is not a version number, whatever it holds.
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        // Reading one byte past the limit shows an oversize body: 1025 bytes back means the file
        // is too big and is ignored.
        const QByteArray body = reply->read(MaxBodyBytes + 1);
        if (body.size() <= MaxBodyBytes)
            version = parseVersion(body);
    }

    m_answered = version.has_value();
    // An equal or lower number still counts as answered but is not newer, and nothing is shown.
    const bool newer = version && *version > m_currentVersion;
    if (newer) {
        UserMessages::beep();
        emit newerVersionFound(*version);
        if (m_showReleaseNotes)
            m_showReleaseNotes();
    }
    emit finished(newer);
}
