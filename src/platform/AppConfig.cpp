#include "platform/AppConfig.h"

#include "platform/FileReader.h"
#include "platform/Paths.h"
#include "platform/SafeFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

#include <memory>
#include <optional>

namespace {

const QString LibraryKeyName = QStringLiteral("libraryKey");
const QString MakerServerName = QStringLiteral("makerServer");
const QString DownloadServerName = QStringLiteral("downloadServer");
const QString ConnectionHostName = QStringLiteral("connectionHost");
const QString RedirectAddressName = QStringLiteral("redirectAddress");

// Far more than the few settings the file holds.
constexpr qint64 MaxFileSize = qint64(1) << 20;

// The file's bytes, read as every file is (a named pipe in its place would stop the start for
// good); nullopt, with the cause in the log, when there is something there that is not read.
std::optional<QByteArray> currentBytes(const QString& path)
{
    QByteArray bytes;
    QString why;
    switch (FileReader::read(path, MaxFileSize, &bytes, &why)) {
    case FileReader::Result::Read:
        return bytes;
    case FileReader::Result::Missing:
        return QByteArray();
    case FileReader::Result::NotRead:
        break;
    }
    qWarning("The settings file “%s” was not read: %s.", qPrintable(path), qPrintable(why));
    return std::nullopt;
}

// A scratch copy beside the file, owner-only, holding bytes: what QSettings reads and writes, so
// that it never opens the file itself.
std::unique_ptr<QTemporaryFile> scratchCopy(const QString& path, const QByteArray& bytes, QString* why)
{
    auto scratch = std::make_unique<QTemporaryFile>(QFileInfo(path).absolutePath()
                                                    + QStringLiteral("/.quillory.conf.scratch-XXXXXX"));
    if (!scratch->open() || scratch->write(bytes) != bytes.size() || !scratch->flush()) {
        *why = scratch->errorString();
        return nullptr;
    }
    scratch->close();
    return scratch;
}

QString readValue(const QString& key)
{
    const QString path = Paths::configFile();
    const std::optional<QByteArray> bytes = currentBytes(path);
    if (!bytes || bytes->isEmpty())
        return QString();
    QString why;
    const std::unique_ptr<QTemporaryFile> scratch = scratchCopy(path, *bytes, &why);
    if (!scratch) {
        qWarning("The settings file “%s” was not read: %s.", qPrintable(path), qPrintable(why));
        return QString();
    }
    return QSettings(scratch->fileName(), QSettings::IniFormat).value(key).toString();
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
    const std::optional<QByteArray> bytes = currentBytes(path);
    if (!bytes)
        return failed(QStringLiteral("it could not be read"));
    QString why;
    const std::unique_ptr<QTemporaryFile> scratchFile = scratchCopy(path, *bytes, &why);
    if (!scratchFile)
        return failed(why);
    QTemporaryFile& scratch = *scratchFile;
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
