/*
 * Produces the two export formats from CsvExport::Row values. Fields gives each field index its
 * chooser label and CSV column name, and value maps the same index to the row's text, so the array
 * order and the switch in value must stay in step. csv keeps only the chosen field indices, writes
 * their column names as a header and then each row's values quoted. textReport writes a fixed
 * block of lines per row, and writePrivateFile puts either result on disk through SafeFileWriter.
 */
#include "csv/CsvExport.h"

#include "platform/SafeFileWriter.h"
#include "store/GridTexts.h"

#include <QDir>

namespace {

// clang-format off
struct ExportField { const char* label; const char* column; };
constexpr ExportField Fields[CsvExport::FieldCount] = {
    {"Domain Name",  "DomainName"},  {"FTP Server", "FTPServer"}, {"FTP Username", "FTPLogin"},
    {"FTP Password", "FTPPassword"}, {"Registrar",  "Registrar"}, {"Expiration",   "Expiration"},
    {"Emails",       "Emails"},      {"Notes",      "Notes"},     {"Logins",       "Logins"},
    {"Subdomains",   "Subdomains"},  {"DNS",        "DNS"},       {"Owner",        "Owner"},
    {"Database",     "Database"},    {"Group",      "Group"},
};
// Each label after the first begins with "| |", so the eleven label-value pairs join into one line
// of text.
constexpr const char* OwnerLabels[11] = {
    "Name: ", "| |Email: ", "| |Mobile Phone: ", "| |Work Phone: ", "| |Home Phone: ", "| |Address 1: ",
    "| |Address 2: ", "| |City: ", "| |State: ", "| |Zip: ", "| |Country: ",
};
// clang-format on

const QChar CR(u'\r');

// Example: a"b becomes "a""b"; an empty value becomes "".
QString quoted(const QString& value)
{
    QString out = value;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace

QStringList CsvExport::fieldLabels()
{
    QStringList labels;
    for (const ExportField& f : Fields)
        labels.append(QString::fromLatin1(f.label));
    return labels;
}

QStringList CsvExport::columnNames()
{
    QStringList names;
    for (const ExportField& f : Fields)
        names.append(QString::fromLatin1(f.column));
    return names;
}

QString CsvExport::ownerText(const QString& ownerTag)
{
    const QStringList values = GridTexts::decodeEntries(ownerTag, GridTexts::owner());
    QString text;
    // Missing owner values leave their labels with nothing after them: a tag decoding to two
    // values gives "Name: v0| |Email: v1| |Mobile Phone: " and so on up to "| |Country: ".
    for (int k = 0; k < 11; ++k)
        text += QLatin1String(OwnerLabels[k]) + (k < values.size() ? values.at(k) : QString());
    return text;
}

QString CsvExport::groupName(const QString& groupId, const QStringList& groupNames, const QStringList& groupIds)
{
    const qsizetype k = groupIds.indexOf(groupId);
    // The name sits at the same position in groupNames as the ID in groupIds; an unknown ID or a
    // shorter groupNames gives an empty name.
    return k >= 0 && k < groupNames.size() ? groupNames.at(k) : QString();
}

QString CsvExport::value(const Row& row, int field, const QStringList& groupNames, const QStringList& groupIds)
{
    switch (field) {
    case 0: return row.name;
    case 1: return row.ftpServer;
    case 2: return row.ftpLogin;
    case 3: return row.ftpPassword;
    case 4: return row.registrar;
    case 5: return row.expiration;
    // The grids' texts as the user reads them: a grid whose values hold a separator is stored in
    // an escaped form that is the program's own business.
    case 6: return GridTexts::plain(row.emails, GridTexts::emails());
    case 7: return row.notes;
    case 8: return GridTexts::plain(row.logins, GridTexts::logins());
    case 9: return GridTexts::plain(row.subdomains, GridTexts::subdomains());
    case 10: return GridTexts::plain(row.dns, GridTexts::dns());
    case 11: return ownerText(row.owner);
    case 12: return GridTexts::plain(row.databases, GridTexts::databases());
    case 13: return groupName(row.groupId, groupNames, groupIds);
    }
    // Any index outside 0..13 gives an empty value.
    return QString();
}

QByteArray CsvExport::csv(const QList<Row>& rows,
                          const QList<bool>& chosen,
                          const QStringList& groupNames,
                          const QStringList& groupIds)
{
    QList<int> fields;
    // A field is written only when chosen holds true at its index; a chosen list shorter than
    // FieldCount leaves the rest out. Example: {true, false, true} gives the header
    // DomainName,FTPLogin.
    for (int f = 0; f < FieldCount; ++f)
        if (f < chosen.size() && chosen.at(f))
            fields.append(f);

    QString text;
    QStringList header;
    for (int f : fields)
        header.append(QString::fromLatin1(Fields[f].column));
    // Header names go out unquoted and values quoted; with nothing chosen every line is just CR
    // LF.
    text += header.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const Row& row : rows) {
        QStringList values;
        for (int f : fields)
            values.append(quoted(value(row, f, groupNames, groupIds)));
        text += values.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

QString CsvExport::textReport(const QList<Row>& rows, bool includePasswords, bool includeNotes)
{
    QString text;
    auto line = [&text](const QString& s) { text += s + CR; };
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const Row& row = rows.at(r);
        line(row.name.toUpper());
        line(QStringLiteral("Server: ") + row.ftpServer);
        line(QStringLiteral("Username: ") + row.ftpLogin);
        if (includePasswords)
            line(QStringLiteral("Password: ") + row.ftpPassword);
        line(QStringLiteral("DOMAIN INFO:"));
        line(QStringLiteral("Registrar: ") + row.registrar);
        line(QStringLiteral("Expires: ") + row.expiration);
        if (!row.emails.isEmpty()) {
            line(QStringLiteral("EMAILS:"));
            // Each decoded email entry supplies its address, user name and password at positions
            // 0, 1 and 2.
            for (const QStringList& entry : GridTexts::decode(row.emails, GridTexts::emails())) {
                line(QStringLiteral("Email: ") + entry.at(0));
                line(QStringLiteral("Username: ") + entry.at(1));
                if (includePasswords)
                    line(QStringLiteral("Password: ") + entry.at(2));
            }
        }
        // The notes line is written even when the notes are empty, only the NOTES: heading is
        // skipped; stored "<CR>" markers become real CR line ends.
        if (includeNotes) {
            if (!row.notes.isEmpty())
                line(QStringLiteral("NOTES:"));
            QString notes = row.notes;
            line(notes.replace(QStringLiteral("<CR>"), QString(CR)));
        }
        // "--" separates blocks and does not follow the last one.
        if (r + 1 < rows.size())
            line(QStringLiteral("--"));
    }
    return text;
}

bool CsvExport::writePrivateFile(const QString& path, const QByteArray& bytes, QString* error)
{
    // The path as chosen: a chosen folder has no file name to show.
    SafeFileWriter file(path);
    if (file.writeAll(bytes))
        return true;
    // The message shows the full path in the platform's separators, with the writer's cause.
    if (error)
        *error = QStringLiteral("\"%1\" could not be written: %2.").arg(QDir::toNativeSeparators(path), file.cause());
    return false;
}
