#include "platform/AppConfig.h"

#include "platform/Paths.h"

#include <QSettings>

namespace {

const QString LibraryKeyName = QStringLiteral("libraryKey");
const QString MakerServerName = QStringLiteral("makerServer");
const QString DownloadServerName = QStringLiteral("downloadServer");
const QString ConnectionHostName = QStringLiteral("connectionHost");
const QString RedirectAddressName = QStringLiteral("redirectAddress");

QString readText(const QString& key, const QString& fallback)
{
    QSettings settings(Paths::configFile(), QSettings::IniFormat);
    const QString text = settings.value(key).toString().trimmed();
    return text.isEmpty() ? fallback : text;
}

} // namespace

QByteArray AppConfig::libraryKey()
{
    QSettings settings(Paths::configFile(), QSettings::IniFormat);
    const QString key = settings.value(LibraryKeyName).toString();
    if (!key.isEmpty())
        return key.toUtf8();
    if (Paths::ensurePrefsDir())
        settings.setValue(LibraryKeyName, QString::fromLatin1(DefaultLibraryKey));
    return DefaultLibraryKey;
}

void AppConfig::setLibraryKey(const QByteArray& key)
{
    Paths::ensurePrefsDir();
    QSettings settings(Paths::configFile(), QSettings::IniFormat);
    settings.setValue(LibraryKeyName, QString::fromUtf8(key));
}

QUrl AppConfig::makerServer()
{
    QSettings settings(Paths::configFile(), QSettings::IniFormat);
    const QString text = settings.value(MakerServerName).toString().trimmed();
    if (!text.isEmpty())
        return QUrl(text);
    if (Paths::ensurePrefsDir())
        settings.setValue(MakerServerName, DefaultMakerServer);
    return QUrl(DefaultMakerServer);
}

void AppConfig::setMakerServer(const QUrl& url)
{
    Paths::ensurePrefsDir();
    QSettings settings(Paths::configFile(), QSettings::IniFormat);
    settings.setValue(MakerServerName, url.toString());
}

QUrl AppConfig::downloadServer()
{
    const QString text = readText(DownloadServerName, QString());
    return text.isEmpty() ? makerServer() : QUrl(text);
}

QString AppConfig::connectionHost()
{
    return readText(ConnectionHostName, DefaultConnectionHost);
}

void AppConfig::setConnectionHost(const QString& host)
{
    Paths::ensurePrefsDir();
    QSettings settings(Paths::configFile(), QSettings::IniFormat);
    settings.setValue(ConnectionHostName, host);
}

QString AppConfig::redirectAddress()
{
    return readText(RedirectAddressName, DefaultRedirectAddress);
}
