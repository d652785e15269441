/*
 * Turns the older plain settings and domains files into the bytes of an enciphered "1.7" library
 * and writes them out as a new library file. lines splits either file into text lines, recordsText
 * regroups the domains lines into records, and convert writes the settings lines in a fixed order
 * into a BinaryStream with the records appended as one enciphered block. convertData reads both
 * files, refuses an existing target or an unusable cipher, and hands the bytes to LibraryWriter;
 * removeLegacyData is a separate, later step.
 */
#include "store/LegacyConverter.h"

#include "platform/AppConfig.h"
#include "platform/BinaryStream.h"
#include "platform/BlowfishCipher.h"
#include "platform/FileReader.h"
#include "platform/PasswordHash.h"
#include "platform/Paths.h"
#include "store/DomainRecordsText.h"
#include "store/LibraryFile.h"
#include "store/LibraryWriter.h"
#include "store/TextPieces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cmath>

namespace {

const QChar Bullet(0x2022);

// The whole line must match, in any case: "TRUE" is true, " True" or "Yes" is false.
bool isTrue(const QString& line)
{
    return line.compare(QLatin1StringView("True"), Qt::CaseInsensitive) == 0;
}

// Parsed as a double and cut toward zero, so "3.7" gives 3; no number, infinity, NaN or a size of
// at least 9.2e18 gives 0. That bound keeps the cast to qint64 defined; the low 32 bits then wrap,
// so "4294967297" gives 1 and "4294967295" gives -1.
qint32 wholeNumber(const QString& line)
{
    bool ok = false;
    const double value = line.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) >= 9.2e18)
        return 0;
    return qint32(quint32(quint64(qint64(value)))); // low 32 bits of the whole part
}

// Counted from 1; a number outside 1..size gives "", so a short settings file reads as empty
// lines.
QString line(const QStringList& lines, int number)
{
    return number >= 1 && number <= lines.size() ? lines[number - 1] : QString();
}

QString rewriteMarkers(QString text)
{
    text.replace(QString(QStringLiteral("<")) + Bullet + QStringLiteral("BR") + Bullet + QStringLiteral(">"),
                 QStringLiteral("<CR>"),
                 Qt::CaseInsensitive);
    text.replace(QString(Bullet) + QLatin1Char('\\') + Bullet, QStringLiteral("<--==-->"));
    return text;
}

} // namespace

bool LegacyConverter::hasLegacyData()
{
    return QFileInfo::exists(Paths::legacyDomainsFile());
}

QStringList LegacyConverter::lines(const QByteArray& bytes)
{
    // If any byte is not valid UTF-8, the whole file is taken as Latin-1, which maps every byte
    // and cannot fail.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    QStringList result;
    qsizetype start = 0;
    // CR, LF and CR LF each end one line: "a\r\nb\rc\n" gives "a", "b", "c". Empty lines between
    // line ends are kept; the empty text gives no lines.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        result.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        result.append(text.mid(start)); // a last line without a line end
    return result;
}

QByteArray LegacyConverter::recordsText(const QByteArray& domainsFile)
{
    const QStringList all = lines(domainsFile);
    // Line 1 is skipped; every 8 lines (the missing ones empty) and "110" make one record of
    // nine fields. The reader treats the rest as missing: inactive, no group, a new ID.
    QStringList records;
    for (qsizetype at = 1; at < all.size(); at += 8) {
        QStringList fields;
        for (qsizetype k = at; k < at + 8; ++k)
            fields.append(DomainRecordsText::guardField(rewriteMarkers(k < all.size() ? all[k] : QString())));
        fields.append(QStringLiteral("110"));
        records.append(fields.join(DomainRecordsText::FieldSeparator));
    }
    return records.join(DomainRecordsText::RecordSeparator).toUtf8();
}

QByteArray LegacyConverter::convert(const QByteArray& settingsFile, const QByteArray& domainsFile, const BlowfishCipher& cipher)
{
    const QStringList s = lines(settingsFile);
    BinaryStream out;
    (void)out.writeShortString("1.7");
    out.writeBool(isTrue(line(s, 2)));
    out.writeBool(true);
    out.writeDouble(4.5);
    out.writeBool(isTrue(line(s, 9)));
    (void)out.writeShortString("My Domains");
    for (int n = 3; n <= 6; ++n)
        (void)out.writeShortString(LibraryFile::truncatedUtf8(line(s, n).toUtf8(), 255));
    out.writeBool(isTrue(line(s, 7)));
    // The lock password is kept as a salted hash, enciphered like every password.
    (void)out.writeShortString(cipher.encrypt(PasswordHash::hash(line(s, 8)).toUtf8()));
    for (int n = 10; n <= 13; ++n)
        out.writeInt32(wholeNumber(line(s, n)));
    out.writeInt32(214);
    const QByteArray records = recordsText(domainsFile);
    // Room for the cipher text is appended at its enciphered size and filled in place, so the
    // records block ends the file.
    cipher.encryptTo(records, out.appendUninitialised(BlowfishCipher::encryptedSize(records.size())));
    return out.takeData();
}

bool LegacyConverter::convertData(const QString& targetPath, const BlowfishCipher& cipher, QString* error)
{
    // Sets the sentence only when the caller gave a place for it, and always yields false.
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // Checked before anything is read, so an existing file is left as it is.
    if (QFileInfo::exists(targetPath))
        return fail(QStringLiteral("A library file already exists at “%1”; the older data was not converted.")
                        .arg(QDir::toNativeSeparators(targetPath)));
    if (!cipher.isValid())
        return fail(AppConfig::unusableKeySentence());
    // Each read whole, at most as large as a library: a named pipe in their place would keep the
    // conversion waiting for good.
    QByteArray read[2];
    const QString files[2] = {Paths::legacySettingsFile(), Paths::legacyDomainsFile()};
    // Settings first, then domains; the first file that fails stops with its path and the reader's
    // reason.
    for (int i = 0; i < 2; ++i) {
        QString why;
        if (FileReader::read(files[i], LibraryFile::MaxFileSize, &read[i], &why) != FileReader::Result::Read)
            return fail(QStringLiteral("The older data file “%1” could not be read: %2.")
                            .arg(QDir::toNativeSeparators(files[i]), why));
    }
    const QByteArray bytes = convert(read[0], read[1], cipher);
    // As a save writes the library (in a folder the save would write in), so that no file that came
    // in meanwhile is replaced.
    return LibraryWriter::write(targetPath, bytes, SafeFileWriter::Existing::Refuse, error);
}

// True when the folder is absent or was deleted with all it holds; false when deleting failed,
// which may happen after some files are gone.
bool LegacyConverter::removeLegacyData()
{
    QDir dir(Paths::legacyDataDir());
    return !dir.exists() || dir.removeRecursively();
}

QString LegacyConverter::questionExplanation()
{
    return QStringLiteral("Quillory has converted data from an older version. Your data is now secured using Blowfish "
                          "256bit encryption.\n\nYour old data still exists in plain text format. For security reasons, "
                          "it is recommended that this old data be removed. Once you remove this old data, you will be "
                          "unable to access your data using earlier versions of Quillory.");
}
