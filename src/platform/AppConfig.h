#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The per-machine settings in quillory.conf (INI) in the preferences folder. Every key of
// that file is read and written here and nowhere else. The file is read once, and again only
// when it has changed; reading it writes nothing anywhere, so a folder that cannot be written
// still gives its settings.
class AppConfig
{
public:
    // The key the library file is enciphered with. Written to the file with its default the
    // first time it is asked for, so the user can see where it lives.
    static QByteArray libraryKey();
    static bool setLibraryKey(const QByteArray& key);
    // Why the library key cannot encipher, from a small letter and without a full stop.
    static QString unusableKeyReason()
    {
        return QStringLiteral("the library key in quillory.conf is not usable (it needs 8 to 56 characters)");
    }
    // The same as a sentence of its own.
    static QString unusableKeySentence()
    {
        const QString reason = unusableKeyReason();
        return reason.at(0).toUpper() + reason.mid(1) + QLatin1Char('.');
    }

    static inline const QByteArray DefaultLibraryKey = QByteArrayLiteral("ZQKTRW7BNHLPY2G5");

    // The maker's web server (scheme and host) that serves the version file; key makerServer.
    // HTTPS unless the user writes otherwise.
    static QUrl makerServer();
    static bool setMakerServer(const QUrl& url);

    static inline const QString DefaultMakerServer = QStringLiteral("https://www.fernwick.com");

    // The maker's server for the new version's archive; key downloadServer. When unset the
    // archive comes from makerServer.
    static QUrl downloadServer();

    // The public host the connection check pings; key connectionHost.
    static QString connectionHost();
    static bool setConnectionHost(const QString& host);
    static inline const QString DefaultConnectionHost = QStringLiteral("one.one.one.one");

    // The address a public DNS resolver answers with for names that do not exist; a ping that
    // reaches it did not reach the domain. Key redirectAddress.
    static QString redirectAddress();
    static inline const QString DefaultRedirectAddress = QStringLiteral("67.215.65.132");
};
