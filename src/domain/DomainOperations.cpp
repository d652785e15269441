/*
 * Edits the records of a DomainLibrary for the list commands and keeps the library's bookkeeping
 * in step. Each add or duplicate raises totalDomains and the group's count through
 * GroupOperations; each delete lowers both and frees the record's ID. Indices refer to myDomains,
 * where slot 0 is never treated as a record. The static helpers clean names and build the texts of
 * the delete question and the status command.
 */
#include "domain/DomainOperations.h"

#include "domain/GroupOperations.h"
#include "store/DomainLibrary.h"

#include <algorithm>

DomainOperations::DomainOperations(DomainLibrary& library)
    : m_library(library)
{
}

bool DomainOperations::isValidIndex(int index) const
{
    // Valid record indices run from 1 to size - 1; index 0 is always rejected.
    return index >= 1 && index < m_library.myDomains.size();
}

int DomainOperations::addDomain(const QString& groupId)
{
    qvryDomain record;
    record.id = m_library.generateDomainID();
    record.name = QStringLiteral("untitled.com");
    record.horSliderOffset = QStringLiteral("110");
    record.active = true;
    record.group = groupId;
    m_library.myDomains.append(record);
    ++m_library.totalDomains;
    // An empty or unknown group ID changes no count.
    GroupOperations(m_library).adjustCount(groupId, +1);
    return int(m_library.myDomains.size()) - 1;
}

int DomainOperations::duplicate(int index)
{
    if (!isValidIndex(index))
        return -1;
    // The copy keeps every field, group included, except the ID.
    qvryDomain copy = m_library.myDomains.at(index);
    copy.id = m_library.generateDomainID();
    m_library.myDomains.append(copy);
    ++m_library.totalDomains;
    GroupOperations(m_library).adjustCount(copy.group, +1);
    return int(m_library.myDomains.size()) - 1;
}

QList<int> DomainOperations::deleteRecords(const QList<int>& indices, const QStringList& expectedIds)
{
    QList<int> removed;
    for (int k = 0; k < indices.size(); ++k) {
        const int index = indices.at(k);
        if (!isValidIndex(index) || removed.contains(index))
            continue;
        // IDs pair with indices by position and are compared ignoring case; indices beyond the end
        // of expectedIds are taken unchecked.
        if (k < expectedIds.size() && m_library.myDomains.at(index).id.compare(expectedIds.at(k), Qt::CaseInsensitive) != 0)
            continue;
        removed.append(index);
    }
    std::sort(removed.begin(), removed.end());
    GroupOperations groups(m_library);
    // Removing from the highest index down keeps the lower pending indices valid: for {3, 7}, 7
    // goes first and record 3 has not moved.
    for (auto it = removed.crbegin(); it != removed.crend(); ++it) {
        const qvryDomain& record = m_library.myDomains.at(*it);
        groups.adjustCount(record.group, -1);
        m_library.usedDomainIDs.removeOne(record.id);
        m_library.myDomains.removeAt(*it);
        m_library.totalDomains = qMax(0, m_library.totalDomains - 1);
    }
    return removed;
}

int DomainOperations::indexAfterDelete(int oldIndex, const QList<int>& removedAscending)
{
    const auto it = std::lower_bound(removedAscending.cbegin(), removedAscending.cend(), oldIndex);
    if (it != removedAscending.cend() && *it == oldIndex)
        return 0;
    // Each removed index below oldIndex shifts it down by one: with {2, 5} removed, 7 becomes 5, 4
    // becomes 3 and 5 gives 0.
    return oldIndex - int(it - removedAscending.cbegin());
}

void DomainOperations::moveToGroup(int index, const QString& oldGroup, const QString& target)
{
    GroupOperations groups(m_library);
    groups.adjustCount(oldGroup, -1);
    groups.adjustCount(target, +1);
    if (isValidIndex(index))
        m_library.myDomains[index].group = target;
}

void DomainOperations::setActive(const QList<int>& indices, bool active)
{
    for (int index : indices)
        if (isValidIndex(index))
            m_library.myDomains[index].active = active;
}

void DomainOperations::setName(int index, const QString& name)
{
    if (isValidIndex(index))
        m_library.myDomains[index].name = name;
}

void DomainOperations::recordCustomOrder(const QList<int>& shownIndices)
{
    // Skipped indices still use up their position: [4, 0, 9] gives record 4 position 0 and record
    // 9 position 2.
    for (int position = 0; position < shownIndices.size(); ++position)
        if (isValidIndex(shownIndices.at(position)))
            m_library.myDomains[shownIndices.at(position)].sortOrder = position;
}

QString DomainOperations::stripWww(const QString& name)
{
    static const QString www = QStringLiteral("www.");
    QString out;
    out.reserve(name.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = name.indexOf(www, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        out += QStringView(name).mid(from, at - from);
        from = at + www.size();
    }
    out += QStringView(name).mid(from);
    return out;
}

bool DomainOperations::shouldStartWhois(bool autoWhois, const QString& cleaned, const QString& before)
{
    // A name differing from before only in case, or one with no dot such as "example", starts no
    // lookup.
    return autoWhois && cleaned.compare(before, Qt::CaseInsensitive) != 0 && cleaned.contains(QLatin1Char('.'));
}

QString DomainOperations::deleteQuestion(int selectedRows, const QString& name)
{
    // Counts of 0 or 1 both use the single form with the name.
    if (selectedRows > 1)
        return QStringLiteral("Are you sure you want to delete the ") + QString::number(selectedRows)
               + QStringLiteral(" selected domains?");
    return QStringLiteral("Are you sure you want to delete ") + name + QStringLiteral("?");
}

QString DomainOperations::deleteExplanation(int selectedRows)
{
    return selectedRows > 1 ? QStringLiteral("This will remove all FTP, Registrar and Email information for these "
                                             "domains and cannot be undone.")
                            : QStringLiteral("This will remove all FTP, Registrar and Email information for this "
                                             "domain and cannot be undone.");
}

QString DomainOperations::statusCaption(bool firstIsInactive, int selectedRows)
{
    // The offered word is the opposite of the first selected row's state: three rows starting with
    // an active one give "Make 3 Domains Inactive".
    const QString word = firstIsInactive ? QStringLiteral("Active") : QStringLiteral("Inactive");
    if (selectedRows == 1)
        return QStringLiteral("Make Domain ") + word;
    return QStringLiteral("Make ") + QString::number(selectedRows) + QStringLiteral(" Domains ") + word;
}
