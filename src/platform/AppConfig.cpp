#include "platform/AppConfig.h"

#include "platform/Paths.h"
#include "platform/SafeFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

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

// The file holds the library key, so it is never left half written: QSettings replaces its file
// through a QSaveFile, which puts an empty file in place when a full disk stops its last write.
// The settings are changed in a scratch copy beside it (owner-only), read back, and only then put
// in place through the checked writer, owner-only (a file an older version left readable is
// closed up). False when the file is as it was; the cause goes to the log.
bool writeValue(const QString& key, const QString& value)
{
    const QString path = Paths::configFile();
    const auto failed = [&path](const QString& why) {
        qWarning("The settings file “%s” was not changed: %s", qPrintable(path), qPrintable(why));
        return false;
    };
    if (!Paths::ensurePrefsDir())
        return failed(QStringLiteral("its folder could not be made"));
    QByteArray bytes;
    if (QFile current(path); current.exists()) {
        if (!current.open(QIODevice::ReadOnly))
            return failed(current.errorString());
        bytes = current.readAll();
    }
    QTemporaryFile scratch(QFileInfo(path).absolutePath() + QStringLiteral("/.quillory.conf.scratch-XXXXXX"));
    if (!scratch.open() || scratch.write(bytes) != bytes.size() || !scratch.flush())
        return failed(scratch.errorString());
    scratch.close();
    {
        QSettings settings(scratch.fileName(), QSettings::IniFormat);
        settings.setValue(key, value);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return failed(QStringLiteral("the new value could not be written"));
    }
    if (QSettings(scratch.fileName(), QSettings::IniFormat).value(key).toString() != value)
        return failed(QStringLiteral("the new value could not be written"));
    QFile changed(scratch.fileName());
    if (!changed.open(QIODevice::ReadOnly))
        return failed(changed.errorString());
    QString error;
    if (!SafeFileWriter::writeFile(path, changed.readAll(), &error))
        return failed(error);
    return true;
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

bool AppConfig::setLibraryKey(const QByteArray& key)
{
    return writeValue(LibraryKeyName, QString::fromUtf8(key));
}

QUrl AppConfig::makerServer()
{
    const QString text = readText(MakerServerName, QString());
    if (!text.isEmpty())
        return QUrl(text);
    writeValue(MakerServerName, DefaultMakerServer);
    return QUrl(DefaultMakerServer);
}

bool AppConfig::setMakerServer(const QUrl& url)
{
    return writeValue(MakerServerName, url.toString());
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

bool AppConfig::setConnectionHost(const QString& host)
{
    return writeValue(ConnectionHostName, host);
}

QString AppConfig::redirectAddress()
{
    return readText(RedirectAddressName, DefaultRedirectAddress);
}
