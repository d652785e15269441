/*
 * Turns file bytes into text and splits the text into fields and lines, calling the caller's hooks
 * as each line completes. parse(path) reads the file through FileReader, decode picks the
 * encoding, and parseText walks the text one field at a time. Fields collect in m_row through
 * deliver, which also strips the escape text, until endLine hands the row to headers or newLine
 * and empties it. Oddities go to csvError through reportError without stopping the walk, except an
 * unterminated quote, which ends it.
 */
#include "csv/CSVParser.h"

#include "platform/FileReader.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// Windows-1252's printable characters in 0x80..0x9F; the five holes keep their Latin-1 code.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D,
    0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
    0x0153, 0x009D, 0x017E, 0x0178};

// Each byte becomes exactly one UTF-16 unit, so the string is sized to the byte count and every
// uninitialized slot gets written; bytes outside 0x80..0x9F keep their own value as the code
// point.
QString fromWindows1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char16_t(b));
    }
    return text;
}

bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// Index after the line end at `i` (a CR LF pair counts once).
qsizetype skipLineEnd(QStringView text, qsizetype i)
{
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
        return i + 2;
    return i + 1;
}

// Example with escape "\": a\\b\c has its doubled escape swapped for the placeholder, the single
// ones removed, then the placeholder turned back, giving a\bc; the placeholder keeps a doubled
// escape from being removed along with the single ones.
QString unescape(QString value, const QString& escape)
{
    if (escape.isEmpty() || !value.contains(escape))
        return value;
    const QString placeholder = QString(QChar(0)) + QChar(1) + QChar(0);
    value.replace(escape + escape, QString(placeholder));
    value.remove(escape);
    value.replace(QString(placeholder), escape);
    return value;
}

} // namespace

QString CSVParser::decode(const QByteArray& bytes)
{
    // The byte-order mark is cut off before decoding so it never reaches the first field.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return utf16(bytes.sliced(2));
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    // Text that decodes without error is taken as UTF-8; otherwise the whole input is redone as
    // Windows-1252, which maps every byte, so decoding itself never fails.
    if (!utf8.hasError())
        return text;
    return fromWindows1252(bytes);
}

bool CSVParser::parse(const QString& path, QString* error)
{
    const QString name = QFileInfo(path).fileName();
    QByteArray bytes;
    QString why;
    // MaxFileSize goes to FileReader as the limit; only Read goes on to parsing, and the messages
    // name the file, not its folder.
    switch (FileReader::read(path, MaxFileSize, &bytes, &why)) {
    case FileReader::Result::Read:
        break;
    case FileReader::Result::Missing:
        if (error)
            *error = QStringLiteral("\"%1\" could not be opened. Check that it exists and that you may read it.")
                         .arg(name);
        return false;
    case FileReader::Result::NotRead:
        if (error)
            *error = QStringLiteral("\"%1\" could not be read: %2.").arg(name, why);
        return false;
    }
    parse(bytes);
    return true;
}

void CSVParser::parse(const QByteArray& bytes)
{
    const QString text = decode(bytes);
    parseText(text);
}

void CSVParser::parseText(QStringView text)
{
    // An empty separator or enclosure falls back to comma or double quote.
    const QChar sep = fieldseparator.isEmpty() ? QChar(u',') : fieldseparator.front();
    const QChar enc = fieldenclosure.isEmpty() ? QChar(u'"') : fieldenclosure.front();
    const qsizetype n = text.size();
    m_row.clear();
    qint64 line = 1;
    qsizetype i = 0;

    // Each turn reads one field, starting at its first character.
    while (i < n) {
        // Field numbers count from 1 within the current line.
        const qint64 fieldNumber = m_row.size() + 1;
        QString value;
        bool quotedOpen = false;

        if (text[i] == enc) {
            // Quoted: runs to the closing quote; a doubled quote stands for one.
            ++i;
            quotedOpen = true;
            while (i < n) {
                // Jumps to the next enclosure character; a doubled one adds a single enclosure to
                // the value and the search goes on after it, so "b""c" gives b"c.
                const qsizetype q = text.indexOf(enc, i);
                if (q < 0) {
                    value += text.sliced(i);
                    i = n;
                    break;
                }
                value += text.sliced(i, q - i);
                i = q + 1;
                if (i < n && text[i] == enc) {
                    value += enc;
                    ++i;
                    continue;
                }
                quotedOpen = false;
                break;
            }
            // An unterminated quote takes all the rest of the text, line ends included, into this
            // field; that line is delivered and the parse stops.
            if (quotedOpen) {
                reportError(line, fieldNumber, QStringLiteral("Unterminated quote on line %1 field %2")
                                                   .arg(line)
                                                   .arg(fieldNumber));
                deliver(std::move(value));
                endLine(line);
                return;
            }
            // Whatever follows falls through to the unquoted loop below and is appended to the
            // quoted value, so "ab"cd gives abcd.
            if (i < n && text[i] != sep && !isLineEnd(text[i]))
                reportError(line, fieldNumber, QStringLiteral("Text after the closing quote in field %1 of line %2")
                                                   .arg(fieldNumber)
                                                   .arg(line));
        }

        // Unquoted (or the rest after a closing quote): up to the next separator or line end.
        // A quote in here is kept as text.
        const qsizetype start = i;
        bool strayQuote = false;
        // An empty line delivers one empty field, since this loop stops at once.
        while (i < n && text[i] != sep && !isLineEnd(text[i])) {
            if (text[i] == enc)
                strayQuote = true;
            ++i;
        }
        if (i > start)
            value += text.sliced(start, i - start);
        if (strayQuote)
            reportError(line, fieldNumber, QStringLiteral("An error occured reading field %1 of line %2")
                                               .arg(fieldNumber)
                                               .arg(line));
        deliver(std::move(value));

        if (i >= n)
            break;
        // Example: a, delivers "a", then the separator at the very end delivers an empty field, so
        // the line has two fields.
        if (text[i] == sep) {
            ++i;
            if (i >= n)
                deliver(QString()); // a separator at the very end leaves an empty last field
            continue;
        }
        i = skipLineEnd(text, i);
        endLine(line);
        ++line;
    }
    // A last line with no line end is still delivered; text ending in a line end leaves m_row
    // empty, so no extra empty line follows, and empty text delivers no line at all.
    if (!m_row.isEmpty())
        endLine(line);
}

QList<QStringList> CSVParser::parseAll(const QByteArray& bytes)
{
    QList<QStringList> lines;
    CSVParser parser;
    // treatFirstLineAsHeaders stays false, so the header line arrives through newLine like any
    // other.
    parser.newLine = [&lines](qint64, const QStringList& fields) { lines.append(fields); };
    parser.parse(bytes);
    return lines;
}

void CSVParser::deliver(QString&& value)
{
    m_row.append(unescape(std::move(value), FieldsEscapedBy));
}

void CSVParser::endLine(qint64 line)
{
    QStringList fields;
    // Swapping empties m_row for the next line before the hooks run.
    fields.swap(m_row);
    if (treatFirstLineAsHeaders && line == 1) {
        if (headers)
            headers(line, fields);
    } else if (newLine) {
        newLine(line, fields);
    }
}

void CSVParser::reportError(qint64 line, qint64 field, const QString& message)
{
    if (csvError)
        csvError(line, field, message);
}
