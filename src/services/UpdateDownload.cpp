/*
 * A download runs in two steps on one reply slot. start fetches the digest file, and only a parsed
 * digest leads fetchArchive to stream the archive into a temporary file while hashing each chunk.
 * onArchiveFinished then checks stall, status, error, length and digest in turn, and copies the
 * file to the destination only when all pass. A single-shot stall timer is restarted by each
 * request and by each progress report. Every failure goes through fail, which cancels (dropping
 * the reply and the temporary file) before emitting failed.
 */
#include "services/UpdateDownload.h"

#include "platform/PrivateFiles.h"
#include "platform/SafeFileWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTimer>

namespace {
const QString TryAgain = QStringLiteral("Please ensure you are connected to the internet and try again.");
}

UpdateDownload::UpdateDownload(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_stall(new QTimer(this))
{
    m_stall->setSingleShot(true);
    connect(m_stall, &QTimer::timeout, this, &UpdateDownload::onStalled);
}

UpdateDownload::~UpdateDownload()
{
    dropReply();
}

QString UpdateDownload::archivePath()
{
    return QStringLiteral("/pub/bin/files/qvry_1.zip");
}

QString UpdateDownload::digestPath()
{
    return QStringLiteral("/software/qvry/qvry_1.zip.sha256");
}

std::optional<QByteArray> UpdateDownload::parseDigest(const QByteArray& body)
{
    // Accepts 64 hex digits alone or followed by blanks and one name, optionally starred as
    // sha256sum writes binary mode; two names or 63 digits do not match.
    static const QRegularExpression form(QStringLiteral("^\\s*([0-9A-Fa-f]{64})(?:\\s+\\*?[^\\s]+)?\\s*$"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(body));
    if (!match.hasMatch())
        return std::nullopt;
    return QByteArray::fromHex(match.captured(1).toLatin1());
}

void UpdateDownload::start(const QUrl& archiveUrl, const QUrl& digestUrl, const QString& destination)
{
    // A second start while a request runs is ignored, including the stored URLs and destination.
    if (m_reply)
        return;
    m_archiveUrl = archiveUrl;
    m_digestUrl = digestUrl;
    m_destination = destination;
    m_expectedDigest.clear();
    fetchDigest();
}

void UpdateDownload::cancel()
{
    dropReply();
    m_stall->stop();
    m_file.reset(); // removes the temporary file
}

QNetworkReply* UpdateDownload::get(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Cleared for each request so a stall flagged during the digest fetch does not mark the
    // archive fetch.
    m_stalled = false;
    m_reply = m_network->get(request);
    m_stall->start(m_stallTimeout);
    return m_reply;
}

void UpdateDownload::dropReply()
{
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    // Disconnecting before the abort keeps the finished handlers from running, which is why cancel
    // is followed by no signal.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void UpdateDownload::fetchDigest()
{
    QNetworkReply* reply = get(m_digestUrl);
    connect(reply, &QNetworkReply::finished, this, &UpdateDownload::onDigestFinished);
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > MaxDigestBytes && m_reply)
            m_reply->abort();
    });
}

void UpdateDownload::onDigestFinished()
{
    m_stall->stop();
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    std::optional<QByteArray> digest;
    // Only an answer with no error and status 200 is parsed; any other status or body falls to the
    // failure below.
    if (reply->error() == QNetworkReply::NoError && status == 200)
        digest = parseDigest(reply->read(MaxDigestBytes + 1));
    if (!digest) {
        // m_stalled separates the stall timer's abort from every other failure, so the user is
        // told that the server went silent.
        fail(m_stalled ? QStringLiteral("The Fernwick Server did not answer. %1").arg(TryAgain)
                       : QStringLiteral("The checksum of the new version could not be fetched from the Fernwick "
                                        "Server, so nothing was downloaded. %1")
                             .arg(TryAgain));
        return;
    }
    m_expectedDigest = *digest;
    fetchArchive();
}

void UpdateDownload::fetchArchive()
{
    // QTemporaryFile replaces the XXXXXX with unique characters, so two downloads never share a
    // file.
    m_file = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("Quillory-download-XXXXXX")));
    if (!m_file->open()) {
        const QString why = m_file->errorString();
        m_file.reset();
        fail(QStringLiteral("No temporary file could be made for the download: %1").arg(why));
        return;
    }
    // Hash and count start from zero so a repeated start covers only this archive's bytes.
    m_hash.reset();
    m_received = 0;
    QNetworkReply* reply = get(m_archiveUrl);
    connect(reply, &QNetworkReply::readyRead, this, &UpdateDownload::onArchiveData);
    connect(reply, &QNetworkReply::finished, this, &UpdateDownload::onArchiveFinished);
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // Restarted on each progress report, so the stall limit measures silence, not the whole
        // transfer time.
        m_stall->start(m_stallTimeout);
        // fail cancels, which disconnects and drops the reply mid-transfer.
        if (received > MaxArchiveBytes) {
            fail(QStringLiteral("The download was far larger than the new version can be and was stopped."));
            return;
        }
        // A total of 0 or unknown is passed on as -1.
        emit progress(received, total > 0 ? total : -1);
    });
}

void UpdateDownload::onArchiveData()
{
    if (!m_reply || !m_file)
        return;
    // Only the body of a good answer is the archive; an error page is read and dropped.
    if (m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
        // The error page is drained so its bytes are neither hashed nor written.
        m_reply->readAll();
        return;
    }
    const QByteArray chunk = m_reply->readAll();
    m_received += chunk.size();
    // Hashed exactly as written, so the digest checked later covers the bytes in the temporary
    // file.
    m_hash.addData(chunk);
    if (m_file->write(chunk) != chunk.size()) {
        fail(QStringLiteral("The download could not be written: %1").arg(m_file->errorString()));
        return;
    }
}

void UpdateDownload::onArchiveFinished()
{
    m_stall->stop();
    if (!m_reply)
        return;
    // Buffered data may remain when finished fires, so it is read before anything is checked.
    onArchiveData();
    if (!m_reply)
        return; // failed while writing
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // The stall comes first because its abort also sets an error. A status of 0, when no HTTP
    // status came, is left to the error check.
    if (m_stalled) {
        fail(QStringLiteral("The Fernwick Server stopped sending the new version. %1").arg(TryAgain));
    } else if (status != 200 && status != 0) {
        fail(QStringLiteral("The Fernwick Server answered with error %1 instead of the new version. Please try "
                            "again later.")
                 .arg(status));
    } else if (reply->error() != QNetworkReply::NoError) {
        fail(QStringLiteral("The new version could not be downloaded from the Fernwick Server (%1). %2")
                 .arg(reply->errorString(), TryAgain));
    } else if (length.isValid() && length.toLongLong() != m_received) {
        fail(QStringLiteral("The download ended early. %1").arg(TryAgain));
    } else if (m_hash.result() != m_expectedDigest) {
        fail(QStringLiteral("The downloaded file does not match the checksum Fernwick published for the new "
                            "version and was deleted. Please try again later."));
    } else {
        QString error;
        if (!copyToDestination(&error)) {
            fail(QStringLiteral("The new version could not be saved as \"%1\": %2")
                     .arg(QDir::toNativeSeparators(m_destination), error));
            return;
        }
        // The temporary file is removed only after the copy succeeded; a failed copy removes it
        // through fail.
        m_file.reset();
        emit completed(m_destination);
    }
}

bool UpdateDownload::copyToDestination(QString* error)
{
    // Written beside the destination and renamed over it at the end, so a file the user chose to
    // replace stays whole until the new one is complete.
    if (!m_file->seek(0)) {
        *error = m_file->errorString();
        return false;
    }
    PrivateFiles::makeFolder(QFileInfo(m_destination).absolutePath()); // a Downloads folder not made yet
    SafeFileWriter out(m_destination);
    if (out.writeAll(*m_file))
        return true;
    *error = out.cause();
    return false;
}

void UpdateDownload::onStalled()
{
    if (!m_reply)
        return;
    m_stalled = true;
    m_reply->abort(); // finishes the reply, whose handler reports it
}

void UpdateDownload::fail(const QString& explanation)
{
    // cancel runs first, so m_reply is null when failed is emitted and a handler may call start
    // again.
    cancel();
    emit failed(explanation);
}
