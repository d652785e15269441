#include "platform/AppConfig.h"

#include "platform/Paths.h"
#include "platform/PrivateFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString LibraryKeyName = QStringLiteral("libraryKey");
const QString MakerServerName = QStringLiteral("makerServer");
const QString DownloadServerName = QStringLiteral("downloadServer");
const QString ConnectionHostName = QStringLiteral("connectionHost");
const QString RedirectAddressName = QStringLiteral("redirectAddress");

QString readValue(const QString& key)
{
    return QSettings(Paths::configFile(), QSettings::IniFormat).value(key).toString();
}

QString readText(const QString& key, const QString& fallback)
{
    const QString text = readValue(key).trimmed();
    return text.isEmpty() ? fallback : text;
}

// The file holds the library key: it is made owner-only before the first value goes in (QSettings
// keeps the mode of the file it replaces), and a file an older version left readable is closed up.
void writeValue(const QString& key, const QString& value)
{
    if (!Paths::ensurePrefsDir())
        return;
    const QString path = Paths::configFile();
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !PrivateFiles::restrict(file))
            return;
    }
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(key, value);
        settings.sync();
    }
    PrivateFiles::restrict(path);
}

} // namespace

QByteArray AppConfig::libraryKey()
{
    const QString key = readValue(LibraryKeyName);
    if (!key.isEmpty())
        return key.toUtf8();
    writeValue(LibraryKeyName, QString::fromLatin1(DefaultLibraryKey));
    return DefaultLibraryKey;
}

void AppConfig::setLibraryKey(const QByteArray& key)
{
    writeValue(LibraryKeyName, QString::fromUtf8(key));
}

QUrl AppConfig::makerServer()
{
    const QString text = readText(MakerServerName, QString());
    if (!text.isEmpty())
        return QUrl(text);
    writeValue(MakerServerName, DefaultMakerServer);
    return QUrl(DefaultMakerServer);
}

void AppConfig::setMakerServer(const QUrl& url)
{
    writeValue(MakerServerName, url.toString());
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
    writeValue(ConnectionHostName, host);
}

QString AppConfig::redirectAddress()
{
    return readText(RedirectAddressName, DefaultRedirectAddress);
}
