#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// How one detail grid packs its rows into a record field: rows joined by a row separator, the
// fields of a row by a field separator (none for the one-column grids), a fixed number of fields.
struct GridTextFormat
{
    QString rowSeparator;
    QString fieldSeparator; // empty: one field per row
    int fieldCount = 1;
};

// The packed texts of the detail grids (e-mails, logins, databases, DNS servers, sub-domains,
// owner lines) and the password mask. Pure text work, shared by the grids and anything else
// that reads or writes these record fields.
//
// A value may hold a separator. A text whose values hold none is written exactly as it always
// was, so older libraries read unchanged. Otherwise the text starts with the escape mark
// U+2060 (word joiner) and, inside values, "\" is written "\\", the field separator "\|" and the
// first character of the row separator gets a "\" in front ("\<", "\["); only unescaped
// separators split. A text that does not start with the mark is split plainly, as before.
class GridTexts
{
public:
    static constexpr QChar EscapeMark = QChar(0x2060);
    static constexpr QChar MaskCharacter = QChar(0x2022); // "•"

    static const GridTextFormat& emails();     // address, user, password
    static const GridTextFormat& logins();     // name, user name, password, login URL
    static const GridTextFormat& databases();  // server, user, password, name, type, table prefix
    static const GridTextFormat& dns();        // one server a row
    static const GridTextFormat& subdomains(); // one sub-domain a row
    static const GridTextFormat& owner();      // eleven contact lines

    // Rows in order; each row's first fieldCount values (missing ones empty). No rows: "".
    static QString encode(const QList<QStringList>& rows, const GridTextFormat& format);
    // Rows of text, each exactly fieldCount values (missing ones empty, extra ones dropped);
    // the empty text has no rows.
    static QList<QStringList> decode(const QString& text, const GridTextFormat& format);

    // One-column forms of the same.
    static QString encodeEntries(const QStringList& entries, const GridTextFormat& format);
    static QStringList decodeEntries(const QString& text, const GridTextFormat& format);

    // The text as the user reads it, for search and export: the rows joined by the row
    // separator and their values by the field separator, without the escape mark or the
    // backslashes of the escaped form. A text that was never escaped is that text already.
    static QString plain(const QString& text, const GridTextFormat& format);
    static bool isEscaped(const QString& text) { return !text.isEmpty() && text.front() == EscapeMark; }

    // One mask character for every character the user sees (code point), nothing for "".
    static QString mask(const QString& password);
};
