#pragma once

#include "store/qvryDomain.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The library data the main window owns: the records, the IDs handed out, the groups, and the
// list state the library file keeps (sort order, sidebar, selected group). Knows no window, so
// the store, the list filter and the tests can use it directly.
class DomainLibrary
{
public:
    DomainLibrary();

    // Element 0 is an empty slot that is never used; records sit at 1 and up.
    QList<qvryDomain> myDomains;
    // Every domain ID given out or loaded during the run (may hold an ID more than once).
    // Change it through noteUsedID/removeUsedID; a direct change is noticed and re-indexed.
    QStringList usedDomainIDs;

    // Groups in sidebar order, used from index 0 (group i is sidebar row i + 1); the four
    // lists always have the same length.
    QStringList domainGroups;
    QStringList domainGroupIDs;
    QList<int> domainGroupsCount;
    QList<bool> domainGroupsExpired;

    QString sortBy;                // "Domain", "Expiration", "Registrar", "DNS", "Group" or "Custom"
    QString selectedGroup;         // ID of the group selected in the sidebar
    bool showGroupSidebar = false; // stored in the library file
    int groupSplitterOffset = 0;   // sidebar width; stored in the window file
    int totalDomains = 0;

    // Unsaved changes of the library (editors set it, a successful save clears it) and of the
    // window frame (the window file is written while it is set).
    bool changed = false;
    bool changedLocal = false;
    // The window file's numbers as this program last read or wrote them (see WindowFile::Frame);
    // empty before, and where it held no window's placement.
    QList<qint32> windowFileHolds;
    // The library file lives in the Dropbox folder; the store sets it from the marker file.
    bool useDropbox = false;

    int count() const { return int(myDomains.size()) - 1; }
    // Index in myDomains of the record with this ID (compared without case), 0 when none has it.
    int indexOfId(const QString& id) const;
    // Empties the library down to its empty element 0, with no groups and no used IDs.
    void clear();
    // Empties records and groups but keeps the used IDs, as a re-read of the library does.
    void clearRecordsAndGroups();

    // A new random domain ID that is not in usedDomainIDs; it is recorded there before it is
    // returned. Drawn from 10..9999 while that range has a free number, then from ever wider
    // ranges (10000..99999, ...).
    QString generateDomainID();
    // Records an ID as used (loading, import).
    void noteUsedID(const QString& id);
    // Makes room for this many more used IDs (loading a large library).
    void reserveUsedIDs(qsizetype more);
    // Gives one use of an ID free again (deleting a domain).
    void removeUsedID(const QString& id);
    bool isUsedID(const QString& id);

    // Groups: index of a group ID (first match, case as stored), -1 when there is none.
    int groupIndex(const QString& groupID) const;
    void appendGroup(const QString& name, const QString& groupID);
    void removeGroupAt(int index);
    // Recounts domainGroupsCount from the records (a record in an unknown group counts nowhere).
    void recountGroups();

private:
    void syncUsedIndex();

    void forgetFreeNumbers();

    QHash<QString, int> m_useCount; // usedDomainIDs as counts, for look-up without a scan
    qsizetype m_indexedSize = 0;
    // The ID generator's memory: ranges below m_openLow are known to be full, and m_freeNumbers
    // lists the unused numbers of the range starting at m_freeRangeLow (0: none listed).
    quint64 m_openLow = 10;
    quint64 m_freeRangeLow = 0;
    QList<quint64> m_freeNumbers;
};
