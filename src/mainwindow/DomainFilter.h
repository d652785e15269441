#pragma once

#include "store/qvryDomain.h"

#include <QList>
#include <QString>
#include <QStringList>

class DomainLibrary;

// Which records the domain list shows: the search text in its scope, the sidebar's group and
// whether inactive domains are hidden. Pure, so the rules are tested without a window.
class DomainFilter
{
public:
    enum class Scope
    {
        Everything,
        DomainNames,
        Notes,
        Logins,
        Subdomains,
        Dns,
        Owner,
        Unknown // searches the empty text, so any search text lists nothing
    };

    // Which part of the library the sidebar selection stands for.
    struct GroupSelection
    {
        enum Kind
        {
            None,    // no sidebar row selected: the list is not refilled
            Library, // "Domain Library": every record
            Group    // one group (the first selected group row)
        } kind = Library;
        QString groupId;

        static GroupSelection none() { return {None, {}}; }
        static GroupSelection library() { return {Library, {}}; }
        static GroupSelection group(const QString& id) { return {Group, id}; }
        bool contains(const qvryDomain& record) const;
    };

    struct Params
    {
        QString text; // used as typed: not trimmed or split
        Scope scope = Scope::Everything;
        bool hideInactive = true;
        GroupSelection group;
    };

    struct Result
    {
        QList<int> indices;  // records that pass, in library order
        int inactiveLeftOut = 0; // inactive records of the selected group left out for any reason
    };

    // The scope texts in the pop-up's order (without its separator).
    static QStringList scopeTexts();
    static QString scopeText(Scope scope);
    static Scope scopeFromText(const QString& text);

    // The text of a record that the scope searches ("Everything" joins with two blanks).
    static QString searchText(const qvryDomain& record, Scope scope);

    static Result filter(const DomainLibrary& library, const Params& params);

    static QString domainCountText(int rows);
    static QString inactiveCountText(int inactive);
};
