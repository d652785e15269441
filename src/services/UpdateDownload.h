#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;
class QTimer;

// Fetches the new version's archive in the background: first the SHA-256 digest the maker
// publishes beside the version file, then the archive itself into a temporary file. Only an
// archive whose digest matches is copied to the destination; anything else leaves the
// destination as it was. Nothing fetched is ever opened.
class UpdateDownload : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 MaxArchiveBytes = qint64(1) << 30;
    static constexpr qint64 MaxDigestBytes = 1024;
    // How long the server may send nothing before the download is given up.
    static constexpr std::chrono::milliseconds DefaultStallTimeout{30000};

    explicit UpdateDownload(QObject* parent = nullptr);
    ~UpdateDownload() override;

    static QString archivePath(); // "/pub/bin/files/qvry_1.zip"
    static QString digestPath();  // "/software/qvry/qvry_1.zip.sha256"

    // The 32 digest bytes of a digest file: 64 hex digits, optionally followed by blanks and
    // the file name as sha256sum writes it. Nothing else is a digest.
    static std::optional<QByteArray> parseDigest(const QByteArray& body);

    void setStallTimeout(std::chrono::milliseconds timeout) { m_stallTimeout = timeout; }

    // Starts the download and returns at once; completed or failed follows, unless cancelled.
    void start(const QUrl& archiveUrl, const QUrl& digestUrl, const QString& destination);
    // Stops the transfer and throws away what came; no signal follows.
    void cancel();
    bool isRunning() const { return m_reply != nullptr; }

Q_SIGNALS:
    // total is -1 while the server has not said how big the archive is.
    void progress(qint64 received, qint64 total);
    void completed(const QString& destination);
    // explanation: a sentence for the user saying what went wrong.
    void failed(const QString& explanation);

private:
    void fetchDigest();
    void onDigestFinished();
    void fetchArchive();
    void onArchiveData();
    void onArchiveFinished();
    void onStalled();
    void fail(const QString& explanation);
    bool copyToDestination(QString* error);
    QNetworkReply* get(const QUrl& url);
    void dropReply();

    QNetworkAccessManager* m_network;
    QTimer* m_stall;
    QNetworkReply* m_reply = nullptr;
    std::unique_ptr<QTemporaryFile> m_file;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    QUrl m_archiveUrl;
    QUrl m_digestUrl;
    QString m_destination;
    QByteArray m_expectedDigest;
    qint64 m_received = 0;
    bool m_stalled = false;
    std::chrono::milliseconds m_stallTimeout = DefaultStallTimeout;
};
