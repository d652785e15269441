#pragma once

#include "store/qvryDomain.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The library data the main window owns: the records, the IDs handed out, the groups, and the
// list state the library file keeps (sort order, selected group). Knows no window, so the
// store, the list filter and the tests can use it directly.
class DomainLibrary
{
public:
    DomainLibrary();

    // Element 0 is an empty slot that is never used; records sit at 1 and up.
    QList<qvryDomain> myDomains;
    // Every domain ID given out or loaded during the run (may hold an ID more than once).
    QStringList usedDomainIDs;

    // Groups in sidebar order, used from index 0 (group i is sidebar row i + 1).
    QStringList domainGroups;
    QStringList domainGroupIDs;
    QList<int> domainGroupsCount;
    QList<bool> domainGroupsExpired;

    QString sortBy = QStringLiteral("Domain"); // "Domain", "Expiration", "Registrar", "DNS", "Group" or "Custom"
    QString selectedGroup;                     // ID of the group selected in the sidebar
    int totalDomains = 0;

    int count() const { return int(myDomains.size()) - 1; }
    // Empties the library down to its empty element 0, with no groups and no used IDs.
    void clear();

    // A new random domain ID that is not in usedDomainIDs; it is recorded there before it is returned.
    QString generateDomainID();
    // Records an ID as used (loading, import).
    void noteUsedID(const QString& id);

private:
    QSet<QString> m_usedIDs; // mirrors usedDomainIDs for fast look-up
};
