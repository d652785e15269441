#pragma once

#include <QList>
#include <QString>

class DomainLibrary;

// Changes to the domain records that the list commands make: add, duplicate, delete, take out
// of a group, move into a group, status, rename and the custom order. Keeps the group counts,
// the used IDs and totalDomains in step. Knows no window; rows are the caller's business.
class DomainOperations
{
public:
    explicit DomainOperations(DomainLibrary& library);

    // Appends a new "untitled.com" record in `groupId` (empty for none). Returns its index.
    int addDomain(const QString& groupId);
    // Appends a copy of record `index` with a new ID. Returns the copy's index, or -1.
    int duplicate(int index);

    // Deletes the records (index and ID must still match, so a stale index never hits another
    // record). Returns the removed indices, ascending.
    QList<int> deleteRecords(const QList<int>& indices, const QStringList& expectedIds);
    // Where record `oldIndex` stands after `removedAscending` were deleted; 0 when it was removed.
    static int indexAfterDelete(int oldIndex, const QList<int>& removedAscending);

    // Lowers the count of `oldGroup`, raises that of `target`, and writes `target` into record
    // `index` when it names one (index 0 or less: counts only).
    void moveToGroup(int index, const QString& oldGroup, const QString& target);
    void setActive(const QList<int>& indices, bool active);
    void setName(int index, const QString& name);
    // Positions 0..n-1 for the records shown in this order (indices of 0 or less are skipped).
    void recordCustomOrder(const QList<int>& shownIndices);

    // Every "www." removed, ignoring case, in one pass that never looks at what it leaves behind.
    static QString stripWww(const QString& name);
    static bool shouldStartWhois(bool autoWhois, const QString& cleaned, const QString& before);

    static QString deleteQuestion(int selectedRows, const QString& name);
    static QString deleteExplanation(int selectedRows);
    static QString statusCaption(bool firstIsInactive, int selectedRows);

    bool isValidIndex(int index) const;

private:
    DomainLibrary& m_library;
};
