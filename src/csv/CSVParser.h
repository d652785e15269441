#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// Reads comma-separated text and hands it over one line at a time through its hooks. Lenient
// like a spreadsheet: LF, CR and CR LF end lines, a quoted field may hold separators, quotes
// (doubled) and line ends, lines may differ in field count. It never drops data on bad input:
// a stray quote stays in its field, text after a closing quote joins the field, and the last
// line always arrives; each such oddity is also reported through csvError.
class CSVParser
{
public:
    // Only the first character of each counts.
    QString fieldseparator = QStringLiteral(",");
    QString fieldenclosure = QStringLiteral("\"");
    // Line 1 goes to `headers` instead of `newLine`.
    bool treatFirstLineAsHeaders = false;
    // An escape text removed from every field; written twice it stands for itself once.
    QString FieldsEscapedBy;

    // Line numbers count lines of the table from 1 (line ends inside quotes don't count).
    std::function<void(qint64 line, const QStringList& fields)> headers;
    std::function<void(qint64 line, const QStringList& fields)> newLine;
    std::function<void(qint64 line, qint64 field, const QString& message)> csvError;

    // Reads a whole file. False (and why, in words a user can act on) when it cannot be read.
    [[nodiscard]] bool parse(const QString& path, QString* error = nullptr);
    // Reads bytes as a file holds them: a UTF-8 or UTF-16 byte-order mark is honoured, other
    // text is UTF-8, or Windows-1252 when it is not valid UTF-8.
    void parse(const QByteArray& bytes);
    // Reads text that is already decoded.
    void parseText(QStringView text);

    // Every line, the header line included, for callers that want a table.
    static QList<QStringList> parseAll(const QByteArray& bytes);
    static QString decode(const QByteArray& bytes);

    // Files above this size are refused rather than read into memory.
    static constexpr qint64 MaxFileSize = qint64(512) * 1024 * 1024;

private:
    void deliver(QString&& value);
    void endLine(qint64 line);
    void reportError(qint64 line, qint64 field, const QString& message);

    QStringList m_row;
};
