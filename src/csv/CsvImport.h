#pragma once

#include "store/qvryDomain.h"

#include <QList>
#include <QString>
#include <QStringList>

class DomainLibrary;

// What a CSV column feeds, and turning CSV lines into new domains of a library. Knows no window:
// the import window prepares the lines in steps (so a long file shows progress) and commits them
// to the library in one go.
class CsvImport
{
public:
    enum class Target
    {
        DoNotImport,
        DomainName,
        FtpServer,
        FtpLogin,
        FtpPassword,
        Registrar,
        Expiration,
        Notes,
        Group
    };

    // The menu of choices in the order shown: "Do Not Import", a separator ("-"), then the fields.
    static QStringList menuTexts();
    static QString targetText(Target target);
    // The target a text names, ignoring case; anything else is DoNotImport.
    static Target targetFromText(const QString& text);
    // The target a header line's column name maps to ("DomainName", "FTPServer", ... ignoring
    // case, the whole name, nothing trimmed).
    static Target autoTarget(const QString& columnName);
    // Every line end (CR LF, CR or LF) as "<CR>", the library's form of a line break in a field.
    static QString replaceLineEnds(const QString& text);

    // One line made ready to become a domain: the record's fields (no ID yet) and, when a field
    // of the line feeds "Group", the name of its group (which may be empty: that too is a name).
    struct Prepared
    {
        qvryDomain record;
        QString groupName;
        bool hasGroup = false;
    };
    enum class Outcome
    {
        Ready,  // becomes a domain
        Nothing // none of the line's fields is mapped
    };
    // Field i goes where mapping[i] points; fields past the mapping are passed over. A later
    // column with the same target overwrites an earlier one. Every value is kept as the file holds
    // it, only its line ends written "<CR>": nothing is trimmed, cleaned or checked, and a line of
    // empty fields still makes its (empty) domain. A name that is no host name never reaches
    // `whois` or `ping`: those check the name themselves.
    static Outcome prepareLine(const QStringList& fields, const QList<Target>& mapping, Prepared& out);

    struct Committed
    {
        QList<int> indices; // of the new records in myDomains
        int groupsCreated = 0;
        int withoutGroup = 0; // lines whose group was to be created when no group ID was left
    };
    // Appends the records with new IDs, active, and puts each line with a group field into the
    // group of its name (ignoring case; a group the library lacks is created once, an empty name
    // included). Group counts are kept in step. Once every group ID is in use, a line naming a
    // group the library lacks still becomes a domain, in no group.
    static Committed commit(DomainLibrary& library, QList<Prepared>&& lines);

    // "CSV Import Has Finished" message's explanation, which says so when domains were left
    // out of their groups.
    static QString finishedText(int added, int withoutGroup = 0);
};

Q_DECLARE_TYPEINFO(CsvImport::Prepared, Q_RELOCATABLE_TYPE);
