#include "platform/AppConfig.h"

#include "platform/FileReader.h"
#include "platform/FileStamp.h"
#include "platform/Paths.h"
#include "platform/SafeFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QStringTokenizer>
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
// *stamp (when given) is what was looked at: the file read, or what is at the path.
std::optional<QByteArray> currentBytes(const QString& path, FileStamp* stamp = nullptr)
{
    QByteArray bytes;
    QString why;
    FileStamp read;
    switch (FileReader::read(path, MaxFileSize, &bytes, &why, &read)) {
    case FileReader::Result::Read:
        if (stamp)
            *stamp = read;
        return bytes;
    case FileReader::Result::Missing:
        if (stamp)
            *stamp = FileStamp::absent();
        return QByteArray();
    case FileReader::Result::NotRead:
        break;
    }
    qWarning("The settings file “%s” was not read: %s.", qPrintable(path), qPrintable(why));
    if (stamp)
        *stamp = FileStamp::of(path);
    return std::nullopt;
}

// A scratch copy beside the file, owner-only, holding bytes: what QSettings changes when a value
// is written, so that it never opens the file itself.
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

// One value of the INI text as QSettings writes it: quoted where it must be, with backslash
// escapes, ";" starting a comment, "@" doubled at its start. A list (a comma outside quotes) or a
// value of another type is no text: nullopt.
std::optional<QString> iniValue(QStringView text)
{
    QString value;
    bool quoted = false;
    bool wasQuoted = false;
    qsizetype keptEnd = 0; // blanks outside quotes at the end are not the value's
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            quoted = !quoted;
            wasQuoted = true;
            keptEnd = value.size();
        } else if (!quoted && c == u';') {
            break;
        } else if (!quoted && c == u',') {
            return std::nullopt;
        } else if (c == u'\\' && i + 1 < text.size()) {
            const QChar e = text[++i];
            static const QString plain = QStringLiteral("abfnrtv");
            static const QString meant = QStringLiteral("\a\b\f\n\r\t\v");
            if (const qsizetype k = plain.indexOf(e); k >= 0) {
                value += meant[k];
            } else if (e == u'x' || (e >= u'0' && e <= u'7')) {
                const int base = e == u'x' ? 16 : 8;
                qsizetype j = e == u'x' ? i + 1 : i;
                char32_t code = 0;
                for (bool ok = true; j < text.size(); ++j) {
                    const int digit = text.sliced(j, 1).toInt(&ok, base);
                    if (!ok)
                        break;
                    code = code * char32_t(base) + char32_t(digit);
                }
                i = j - 1;
                value += QString::fromUcs4(&code, 1);
            } else {
                value += e; // \" \' \? \\ and any other stand for themselves
            }
            keptEnd = value.size();
        } else if (c.isSpace() && !quoted) {
            if (!value.isEmpty() || wasQuoted)
                value += c;
        } else {
            value += c;
            keptEnd = value.size();
        }
    }
    value.truncate(keptEnd);
    if (!wasQuoted && value.startsWith(u'@')) {
        if (value.startsWith(QStringLiteral("@@")))
            return value.sliced(1);
        if (value.startsWith(QStringLiteral("@ByteArray(")) && value.endsWith(u')'))
            return value.sliced(11).chopped(1);
        return std::nullopt;
    }
    return value;
}

// The keys of the file's [General] part (or before any part), with their text values.
QHash<QString, QString> iniValues(const QByteArray& bytes)
{
    QHash<QString, QString> values;
    const QString text = QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes);
    bool general = true;
    for (QStringView line : QStringTokenizer(text, u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            general = end > 0 && line.sliced(1, end - 1).trimmed().compare(u"general", Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!general || equals <= 0)
            continue;
        const QString key = line.first(equals).trimmed().toString();
        if (const std::optional<QString> value = iniValue(line.sliced(equals + 1)))
            values.insert(key, *value);
        else
            values.remove(key);
    }
    return values;
}

// The file as last read: read once, and again only once it has changed (or is another file).
struct ReadFile
{
    QString path;
    FileStamp stamp;
    QHash<QString, QString> values;
};

ReadFile& lastRead()
{
    static ReadFile file;
    return file;
}

QString readValue(const QString& key)
{
    const QString path = Paths::configFile();
    ReadFile& known = lastRead();
    if (known.path != path || !known.stamp.isKnown() || FileStamp::of(path) != known.stamp) {
        // What cannot be read is said once, not at every value asked for while it stays so.
        FileStamp stamp;
        const std::optional<QByteArray> bytes = currentBytes(path, &stamp);
        known = ReadFile{path, stamp, bytes ? iniValues(*bytes) : QHash<QString, QString>()};
    }
    return known.values.value(key);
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
    const bool written = SafeFileWriter::writeFile(path, changed.readAll(), &error);
    lastRead() = ReadFile{};
    if (!written)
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
