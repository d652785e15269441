/*
 * Maps CSV columns to domain fields and turns lines into records of a DomainLibrary. Targets pairs
 * each importable field with its menu text and the column name CsvExport writes, so autoTarget
 * recognises the header of an exported file. prepareLine fills a Prepared from one line's fields
 * without touching the library. commit then gives each record an ID, finds or creates its group
 * through GroupOperations, appends it to myDomains and keeps the group counts and total in step.
 */
#include "csv/CsvImport.h"

#include "domain/GroupOperations.h"
#include "store/DomainLibrary.h"

#include <QHash>

namespace {

struct TargetName
{
    CsvImport::Target target;
    const char* text;       // the menu's and the mapping list's text
    const char* columnName; // the column name the CSV export writes for the field
};

// clang-format off
constexpr TargetName Targets[] = {
    {CsvImport::Target::DomainName,  "Domain Name",  "DomainName"},
    {CsvImport::Target::FtpServer,   "FTP Server",   "FTPServer"},
    {CsvImport::Target::FtpLogin,    "FTP Login",    "FTPLogin"},
    {CsvImport::Target::FtpPassword, "FTP Password", "FTPPassword"},
    {CsvImport::Target::Registrar,   "Registrar",    "Registrar"},
    {CsvImport::Target::Expiration,  "Expiration",   "Expiration"},
    {CsvImport::Target::Notes,       "Notes",        "Notes"},
    {CsvImport::Target::Group,       "Group",        "Group"},
};
// clang-format on

const QString DoNotImportText = QStringLiteral("Do Not Import");

// Group and DoNotImport have no field in the record and give null; prepareLine handles both before
// calling, so its dereference never meets null.
QString* fieldOf(qvryDomain& d, CsvImport::Target target)
{
    switch (target) {
    case CsvImport::Target::DomainName: return &d.name;
    case CsvImport::Target::FtpServer: return &d.ftpServer;
    case CsvImport::Target::FtpLogin: return &d.ftpLogin;
    case CsvImport::Target::FtpPassword: return &d.ftpPass;
    case CsvImport::Target::Registrar: return &d.registrar;
    case CsvImport::Target::Expiration: return &d.expiration;
    case CsvImport::Target::Notes: return &d.notes;
    case CsvImport::Target::Group:
    case CsvImport::Target::DoNotImport: break;
    }
    return nullptr;
}

} // namespace

QStringList CsvImport::menuTexts()
{
    QStringList texts{DoNotImportText, QStringLiteral("-")};
    for (const TargetName& t : Targets)
        texts.append(QString::fromLatin1(t.text));
    return texts;
}

QString CsvImport::targetText(Target target)
{
    for (const TargetName& t : Targets)
        if (t.target == target)
            return QString::fromLatin1(t.text);
    // DoNotImport, having no entry in Targets, gives the "Do Not Import" text.
    return DoNotImportText;
}

CsvImport::Target CsvImport::targetFromText(const QString& text)
{
    for (const TargetName& t : Targets)
        if (text.compare(QLatin1String(t.text), Qt::CaseInsensitive) == 0)
            return t.target;
    return Target::DoNotImport;
}

CsvImport::Target CsvImport::autoTarget(const QString& columnName)
{
    // Line ends in a column name become "<CR>" first, so a name holding a line break matches
    // nothing.
    const QString name = replaceLineEnds(columnName);
    for (const TargetName& t : Targets)
        if (name.compare(QLatin1String(t.columnName), Qt::CaseInsensitive) == 0)
            return t.target;
    return Target::DoNotImport;
}

QString CsvImport::replaceLineEnds(const QString& text)
{
    if (!text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    // Example: "a\r\nb\rc" becomes "a<CR>b<CR>c"; a CR LF pair gives one marker, not two.
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            out += QStringLiteral("<CR>");
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

CsvImport::Outcome CsvImport::prepareLine(const QStringList& fields, const QList<Target>& mapping, Prepared& out)
{
    // Resetting out keeps values from an earlier line out of this one, since fields not mapped
    // here are left untouched.
    out = Prepared{};
    bool mapped = false;
    // Fields beyond the mapping, and mapping entries beyond the line's fields, are both skipped.
    const qsizetype count = qMin(fields.size(), mapping.size());
    for (qsizetype i = 0; i < count; ++i) {
        const Target target = mapping.at(i);
        if (target == Target::DoNotImport)
            continue;
        mapped = true;
        const QString value = replaceLineEnds(fields.at(i));
        if (target == Target::Group) {
            out.groupName = value;
            out.hasGroup = true;
        } else {
            *fieldOf(out.record, target) = value;
        }
    }
    // A line whose mapped columns all lie past its own end is Nothing as well.
    if (!mapped)
        return Outcome::Nothing;
    out.record.horSliderOffset = QStringLiteral("110");
    out.record.active = true;
    return Outcome::Ready;
}

CsvImport::Committed CsvImport::commit(DomainLibrary& library, QList<Prepared>&& lines)
{
    Committed result;
    GroupOperations groups(library);
    groups.keepUsedIds();
    // Group positions by name as the library has them, first match wins, ignoring case.
    QHash<QString, qsizetype> groupByName;
    // Walking from the last group to the first lets earlier positions overwrite later ones in the
    // hash, so among names equal ignoring case the first wins.
    for (qsizetype k = library.domainGroups.size() - 1; k >= 0; --k)
        groupByName.insert(library.domainGroups.at(k).toCaseFolded(), k);

    library.myDomains.reserve(library.myDomains.size() + lines.size());
    result.indices.reserve(lines.size());
    for (Prepared& line : lines) {
        qvryDomain& record = line.record;
        record.id = library.generateDomainID();
        if (line.hasGroup) {
            const QString key = line.groupName.toCaseFolded();
            auto found = groupByName.constFind(key);
            // The new group is taken to be the last of domainGroups and goes into the hash, so
            // later lines with the same name join it instead of creating another.
            if (found == groupByName.constEnd() && groups.createGroup(line.groupName)) {
                found = groupByName.insert(key, library.domainGroups.size() - 1);
                ++result.groupsCreated;
            }
            if (found != groupByName.constEnd()) {
                record.group = library.domainGroupIDs.at(found.value());
                // Counts sit at the same position as the group in domainGroups and domainGroupIDs.
                ++library.domainGroupsCount[found.value()];
            } else {
                // When createGroup fails the record is still appended, with no group set.
                ++result.withoutGroup;
            }
        }
        library.myDomains.append(std::move(record));
        result.indices.append(library.count());
    }
    library.totalDomains += result.indices.size();
    return result;
}

QString CsvImport::finishedText(int added, int withoutGroup)
{
    QString text = QStringLiteral("Quillory has imported %1 domain names from your CSV file.").arg(added);
    if (withoutGroup > 0)
        text += QStringLiteral(" %1 of them could not be put in a group: the library has no room for more groups "
                               "(9,990 at most).")
                    .arg(withoutGroup);
    return text;
}
