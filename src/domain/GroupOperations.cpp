/*
 * Creates, renames, reorders and deletes domain groups and keeps their counts. It works on four
 * parallel library lists indexed alike: names, IDs, counts and expired flags. Groups are found by
 * ID, ignoring case. New IDs are random numbers not yet used by a group or a record. keepUsedIds()
 * snapshots that set once, so many createGroup calls in a row need not rescan the library.
 */
#include "domain/GroupOperations.h"

#include "store/DomainLibrary.h"

#include <QRandomGenerator>

namespace {
// IDs are drawn from 10 up to 9999, as the upper bound is exclusive in the draw.
constexpr quint32 lowestId = 10;
constexpr quint32 pastHighestId = 10000;
constexpr int drawsBeforeScan = 64;
} // namespace

GroupOperations::GroupOperations(DomainLibrary& library, Random random)
    : m_library(library)
    , m_random(std::move(random))
{
    // Without a supplied generator, the global QRandomGenerator draws in [low, high).
    if (!m_random)
        m_random = [](quint32 low, quint32 high) { return QRandomGenerator::global()->bounded(low, high); };
}

int GroupOperations::indexOf(const QString& groupId) const
{
    if (groupId.isEmpty())
        return -1;
    for (int k = 0; k < m_library.domainGroupIDs.size(); ++k)
        if (m_library.domainGroupIDs.at(k).compare(groupId, Qt::CaseInsensitive) == 0)
            return k;
    return -1;
}

int GroupOperations::countOf(const QString& groupId) const
{
    const int k = indexOf(groupId);
    // Also -1 when the counts list is shorter than the IDs list at that position.
    return k >= 0 && k < m_library.domainGroupsCount.size() ? m_library.domainGroupsCount.at(k) : -1;
}

bool GroupOperations::adjustCount(const QString& groupId, int delta)
{
    const int k = indexOf(groupId);
    if (k < 0 || k >= m_library.domainGroupsCount.size())
        return false;
    m_library.domainGroupsCount[k] = qMax(0, m_library.domainGroupsCount.at(k) + delta);
    return true;
}

void GroupOperations::recount()
{
    QList<int> counts(m_library.domainGroupIDs.size(), 0);
    // Counting starts at record 1; records whose group is unknown add to no count.
    for (int i = 1; i < m_library.myDomains.size(); ++i) {
        const int k = indexOf(m_library.myDomains.at(i).group);
        if (k >= 0)
            ++counts[k];
    }
    m_library.domainGroupsCount = counts;
}

QSet<QString> GroupOperations::usedIds() const
{
    QSet<QString> used;
    for (const QString& id : m_library.domainGroupIDs)
        used.insert(id);
    // IDs still named by records are kept out too, even when their group is gone from the lists.
    for (int i = 1; i < m_library.myDomains.size(); ++i)
        if (!m_library.myDomains.at(i).group.isEmpty())
            used.insert(m_library.myDomains.at(i).group);
    return used;
}

void GroupOperations::keepUsedIds()
{
    m_keptUsedIds = usedIds();
    m_noIdLeft = false;
}

std::optional<QString> GroupOperations::drawGroupId() const
{
    const QSet<QString> gathered = m_keptUsedIds ? QSet<QString>() : usedIds();
    const QSet<QString>& taken = m_keptUsedIds ? *m_keptUsedIds : gathered;

    // First up to 64 random draws; only when every one hits a taken ID is the whole range scanned.
    for (int attempt = 0; attempt < drawsBeforeScan; ++attempt) {
        const QString id = QString::number(m_random(lowestId, pastHighestId));
        if (!taken.contains(id))
            return id;
    }
    // Crowded: pick evenly among what is left instead of drawing forever.
    QStringList free;
    for (quint32 n = lowestId; n < pastHighestId; ++n) {
        const QString id = QString::number(n);
        if (!taken.contains(id))
            free.append(id);
    }
    if (free.isEmpty())
        return std::nullopt;
    return free.at(int(m_random(0, quint32(free.size()))));
}

std::optional<QString> GroupOperations::createGroup(const QString& name)
{
    // Once a kept set has run out, every later call fails at once until keepUsedIds() is called
    // again.
    if (m_noIdLeft)
        return std::nullopt;
    const std::optional<QString> id = drawGroupId();
    if (!id) {
        // Kept IDs are only ever added to: none will come free while they are kept.
        m_noIdLeft = m_keptUsedIds.has_value();
        return std::nullopt;
    }
    // The new ID joins the snapshot so a later draw in the batch cannot repeat it.
    if (m_keptUsedIds)
        m_keptUsedIds->insert(*id);
    // All four lists grow together: the new group starts with count 0 and not expired.
    m_library.domainGroups.append(name);
    m_library.domainGroupsExpired.append(false);
    m_library.domainGroupsCount.append(0);
    m_library.domainGroupIDs.append(*id);
    return id;
}

bool GroupOperations::renameGroup(const QString& groupId, const QString& name)
{
    const int k = indexOf(groupId);
    if (k < 0 || name.trimmed().isEmpty())
        return false;
    m_library.domainGroups[k] = name;
    return true;
}

bool GroupOperations::moveGroup(int from, int to)
{
    const int n = int(m_library.domainGroupIDs.size());
    // Lists of unequal length refuse the move, since moving the lists out of step would pair names
    // with the wrong IDs.
    if (from < 0 || from >= n || to < 0 || to >= n || m_library.domainGroups.size() != n
        || m_library.domainGroupsCount.size() != n || m_library.domainGroupsExpired.size() != n)
        return false;
    if (from == to)
        return true;
    m_library.domainGroups.move(from, to);
    m_library.domainGroupIDs.move(from, to);
    m_library.domainGroupsCount.move(from, to);
    m_library.domainGroupsExpired.move(from, to);
    return true;
}

int GroupOperations::deleteGroups(const QStringList& groupIds)
{
    int removed = 0;
    for (const QString& id : groupIds) {
        const int k = indexOf(id);
        // An ID not found, including a repeat already removed, is skipped and not counted.
        if (k < 0)
            continue;
        m_library.domainGroupIDs.removeAt(k);
        m_library.domainGroups.removeAt(k);
        // The expired and counts lists are shortened only when long enough; records still naming
        // the group keep its ID.
        if (k < m_library.domainGroupsExpired.size())
            m_library.domainGroupsExpired.removeAt(k);
        if (k < m_library.domainGroupsCount.size())
            m_library.domainGroupsCount.removeAt(k);
        ++removed;
    }
    return removed;
}

QString GroupOperations::deleteQuestion(int selectedRows, const QString& name)
{
    if (selectedRows > 1)
        return QStringLiteral("Are you sure you want to permanently remove the ") + QString::number(selectedRows)
               + QStringLiteral(" selected groups?");
    return QStringLiteral("Are you sure you want to permanently remove the ") + name + QStringLiteral(" group?");
}
