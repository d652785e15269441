/*
 * Turns a list of rows, each a list of fields, into one string and back, under a GridTextFormat of
 * row separator, optional field separator and column count. Encoding joins values plainly unless a
 * value holds a separator or the first value starts with EscapeMark; then it writes EscapeMark
 * first and backslash-escapes every value. Decoding picks the form from that leading mark, and
 * both directions pad or cut each row to fieldCount through fitted.
 */
#include "store/GridTexts.h"

#include "store/TextPieces.h"

namespace
{

const QChar Backslash = QLatin1Char('\\');

// Gives exactly count values, padding with empty strings or dropping extras; {"a"} with count 3
// becomes {"a", "", ""}.
QStringList fitted(const QStringList& values, int count)
{
    QStringList out = values.mid(0, count);
    while (out.size() < count)
        out.append(QString());
    return out;
}

bool holdsSeparator(const QString& value, const GridTextFormat& format)
{
    return value.contains(format.rowSeparator)
           || (!format.fieldSeparator.isEmpty() && value.contains(format.fieldSeparator));
}

// Only columns below fieldCount are checked, since encode drops the rest before writing. A first
// value starting with EscapeMark also forces escaping, because written plain it would be taken for
// the mark on decode.
bool needsEscape(const QList<QStringList>& rows, const GridTextFormat& format)
{
    if (rows.isEmpty())
        return false;
    if (!rows.first().isEmpty() && rows.first().first().startsWith(GridTexts::EscapeMark))
        return true;
    for (const QStringList& row : rows) {
        for (int i = 0; i < format.fieldCount && i < row.size(); ++i) {
            if (holdsSeparator(row.at(i), format))
                return true;
        }
    }
    return false;
}

// Escaping only the first character of each separator is enough, since decodeEscaped matches a
// separator only at an unescaped position; with field separator "|" the value a|b\c becomes
// a\|b\\c.
void appendEscaped(QString& out, const QString& value, const GridTextFormat& format)
{
    const QChar rowStart = format.rowSeparator.front();
    const QChar fieldStart = format.fieldSeparator.isEmpty() ? QChar() : format.fieldSeparator.front();
    for (QChar c : value) {
        if (c == Backslash || c == rowStart || (!fieldStart.isNull() && c == fieldStart))
            out.append(Backslash);
        out.append(c);
    }
}

QList<QStringList> decodeEscaped(QStringView body, const GridTextFormat& format)
{
    QList<QStringList> rows;
    if (body.isEmpty())
        return rows;
    QStringList row;
    QString value;
    qsizetype i = 0;
    while (i < body.size()) {
        const QChar c = body[i];
        // A backslash takes the next character literally; a backslash as the very last character
        // falls through to the plain branch and is kept as is.
        if (c == Backslash && i + 1 < body.size()) {
            value.append(body[i + 1]);
            i += 2;
        } else if (!format.fieldSeparator.isEmpty() && body.mid(i).startsWith(format.fieldSeparator)) {
            row.append(value);
            value.clear();
            i += format.fieldSeparator.size();
        } else if (body.mid(i).startsWith(format.rowSeparator)) {
            row.append(value);
            value.clear();
            rows.append(row);
            row.clear();
            i += format.rowSeparator.size();
        } else {
            value.append(c);
            ++i;
        }
    }
    // The last row is always added, so a body ending in a row separator yields a trailing row of
    // one empty value.
    row.append(value);
    rows.append(row);
    return rows;
}

} // namespace

// The three table formats share one row and field separator and differ only in column count; the
// other three are single-column lists whose row marker is their only separator.
const GridTextFormat& GridTexts::emails()
{
    static const GridTextFormat format{QStringLiteral("<--==-->"), QStringLiteral("|"), 3};
    return format;
}

const GridTextFormat& GridTexts::logins()
{
    static const GridTextFormat format{QStringLiteral("<--==-->"), QStringLiteral("|"), 4};
    return format;
}

const GridTextFormat& GridTexts::databases()
{
    static const GridTextFormat format{QStringLiteral("<--==-->"), QStringLiteral("|"), 6};
    return format;
}

const GridTextFormat& GridTexts::dns()
{
    static const GridTextFormat format{QStringLiteral("[.DNS.]"), QString(), 1};
    return format;
}

const GridTextFormat& GridTexts::subdomains()
{
    static const GridTextFormat format{QStringLiteral("[.SUBD.]"), QString(), 1};
    return format;
}

const GridTextFormat& GridTexts::owner()
{
    static const GridTextFormat format{QStringLiteral("[.OWN.]"), QString(), 1};
    return format;
}

QString GridTexts::encode(const QList<QStringList>& rows, const GridTextFormat& format)
{
    const bool escaped = needsEscape(rows, format);
    QString out;
    if (escaped)
        out.append(EscapeMark);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r > 0)
            out.append(format.rowSeparator);
        // Rows are fitted before writing, so short rows gain empty fields and extra fields are
        // dropped, matching what needsEscape checked.
        const QStringList values = fitted(rows.at(r), format.fieldCount);
        for (int f = 0; f < values.size(); ++f) {
            if (f > 0)
                out.append(format.fieldSeparator);
            if (escaped)
                appendEscaped(out, values.at(f), format);
            else
                out.append(values.at(f));
        }
    }
    return out;
}

QList<QStringList> GridTexts::decode(const QString& text, const GridTextFormat& format)
{
    QList<QStringList> rows;
    if (text.startsWith(EscapeMark)) {
        // The text after the mark's one character is parsed as escaped text.
        rows = decodeEscaped(QStringView(text).mid(1), format);
    } else {
        for (const QString& row : TextPieces::split(text, format.rowSeparator)) {
            rows.append(format.fieldSeparator.isEmpty() ? QStringList{row}
                                                        : TextPieces::split(row, format.fieldSeparator));
        }
    }
    for (QStringList& row : rows)
        row = fitted(row, format.fieldCount);
    return rows;
}

QString GridTexts::encodeEntries(const QStringList& entries, const GridTextFormat& format)
{
    QList<QStringList> rows;
    rows.reserve(entries.size());
    for (const QString& entry : entries)
        rows.append(QStringList{entry});
    return encode(rows, format);
}

QStringList GridTexts::decodeEntries(const QString& text, const GridTextFormat& format)
{
    QStringList entries;
    for (const QStringList& row : decode(text, format))
        entries.append(row.value(0));
    return entries;
}

// An escaped text is decoded and joined back with the raw separators, so values that held a
// separator show it literally; a plain text comes back untouched.
QString GridTexts::plain(const QString& text, const GridTextFormat& format)
{
    if (!isEscaped(text))
        return text;
    QString out;
    out.reserve(text.size());
    const QList<QStringList> rows = decode(text, format);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r > 0)
            out.append(format.rowSeparator);
        out.append(rows.at(r).join(format.fieldSeparator));
    }
    return out;
}

// Counts characters, not UTF-16 units: a low surrogate right after a high one is skipped, so "a"
// followed by one emoji (three units) gives a mask of length 2.
QString GridTexts::mask(const QString& password)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < password.size(); ++i) {
        if (!(password.at(i).isLowSurrogate() && i > 0 && password.at(i - 1).isHighSurrogate()))
            ++count;
    }
    return QString(count, MaskCharacter);
}
