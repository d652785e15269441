#pragma once

#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// The check for a newer version at start: fetches the maker's version file in the background
// and, when it names a number above Globals.currentVersion, beeps and calls the release-notes
// hook. No answer within the time-out, an error status or a body that is not a plain number
// shows nothing.
class StartupUpdateCheck : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds DefaultTimeout{4000};
    static constexpr int MaxBodyBytes = 1024;

    // baseUrl: the maker's web server (scheme and host); the version file's path is appended.
    explicit StartupUpdateCheck(const QUrl& baseUrl, QObject* parent = nullptr);
    ~StartupUpdateCheck() override;

    static QString versionFilePath(); // "/software/qvry/updater.txt"
    QUrl versionFileUrl() const;
    // A file on the maker's server: the base URL with path appended.
    static QUrl makerFileUrl(const QUrl& baseUrl, const QString& path);

    // Whether to check at all: update checks on and Alt (the Option key) not held at start.
    static bool wanted(Qt::KeyboardModifiers held);

    // A body holding one plain decimal number ("3.1", "4"), blanks around it allowed.
    static std::optional<double> parseVersion(const QByteArray& body);

    void setReleaseNotesHook(std::function<void()> hook) { m_showReleaseNotes = std::move(hook); }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

    // Sends the request and returns at once; finished follows in every case (also for an
    // unusable base URL). A second start while one runs does nothing.
    void start();
    bool isRunning() const { return m_reply != nullptr; }
    // After finished: whether the server sent a usable version number (newer or not). False
    // for no answer, the time-out, an error status and a body that is no plain number.
    bool answered() const { return m_answered; }

Q_SIGNALS:
    void newerVersionFound(double version);
    // The check is over, whatever its outcome; newer tells whether release notes were shown.
    void finished(bool newer);

private:
    void onReplyFinished();
    void onTimeout();

    QUrl m_baseUrl;
    QNetworkAccessManager* m_network;
    QTimer* m_timer;
    QNetworkReply* m_reply = nullptr; // while a request runs
    std::function<void()> m_showReleaseNotes;
    std::chrono::milliseconds m_timeout = DefaultTimeout;
    double m_currentVersion = 0.0;
    bool m_answered = false;
};
