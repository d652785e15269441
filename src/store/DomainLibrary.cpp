#include "store/DomainLibrary.h"

#include <QRandomGenerator>

DomainLibrary::DomainLibrary()
{
    clear();
}

void DomainLibrary::clear()
{
    clearRecordsAndGroups();
    usedDomainIDs.clear();
    m_useCount.clear();
    m_indexedSize = 0;
    forgetFreeNumbers();
}

void DomainLibrary::clearRecordsAndGroups()
{
    myDomains.clear();
    myDomains.append(qvryDomain{});
    domainGroups.clear();
    domainGroupIDs.clear();
    domainGroupsCount.clear();
    domainGroupsExpired.clear();
    totalDomains = 0;
}

void DomainLibrary::syncUsedIndex()
{
    // Someone changed the public list directly: build the index again.
    if (m_indexedSize == usedDomainIDs.size())
        return;
    forgetFreeNumbers();
    m_useCount.clear();
    m_useCount.reserve(usedDomainIDs.size());
    for (const QString& id : std::as_const(usedDomainIDs))
        ++m_useCount[id];
    m_indexedSize = usedDomainIDs.size();
}

void DomainLibrary::noteUsedID(const QString& id)
{
    syncUsedIndex();
    usedDomainIDs.append(id);
    ++m_useCount[id];
    m_indexedSize = usedDomainIDs.size();
}

void DomainLibrary::reserveUsedIDs(qsizetype more)
{
    syncUsedIndex();
    usedDomainIDs.reserve(usedDomainIDs.size() + more);
    m_useCount.reserve(m_useCount.size() + more);
}

void DomainLibrary::removeUsedID(const QString& id)
{
    syncUsedIndex();
    if (!usedDomainIDs.removeOne(id))
        return;
    auto it = m_useCount.find(id);
    if (it != m_useCount.end() && --it.value() <= 0) {
        m_useCount.erase(it);
        forgetFreeNumbers(); // a full range may have room again
    }
    m_indexedSize = usedDomainIDs.size();
}

void DomainLibrary::forgetFreeNumbers()
{
    m_openLow = 10;
    m_freeRangeLow = 0;
    m_freeNumbers.clear();
}

bool DomainLibrary::isUsedID(const QString& id)
{
    syncUsedIndex();
    return m_useCount.contains(id);
}

int DomainLibrary::indexOfId(const QString& id) const
{
    if (id.isEmpty())
        return 0;
    for (qsizetype i = 1; i < myDomains.size(); ++i)
        if (myDomains[i].id.compare(id, Qt::CaseInsensitive) == 0)
            return int(i);
    return 0;
}

QString DomainLibrary::generateDomainID()
{
    syncUsedIndex();
    auto* random = QRandomGenerator::global();
    // Random draws find a free number quickly while a range has room. When many draws in a row
    // hit used numbers, the range's free numbers are listed once and drawn from; a range with
    // none left is remembered as full and gives way to the next wider one, so no call scans a
    // whole range again.
    for (quint64 low = m_openLow, high = low == 10 ? 10000 : low * 10; high <= 1000000000000000000ULL;
         low = high, high *= 10) {
        for (int attempt = 0; attempt < 64; ++attempt) {
            const QString id = QString::number(low + random->bounded(high - low));
            if (!m_useCount.contains(id)) {
                noteUsedID(id);
                return id;
            }
        }
        if (high > 100000000ULL)
            continue; // too wide to list; draw again in the next range
        if (m_freeRangeLow != low) {
            m_freeNumbers.clear();
            for (quint64 n = low; n < high; ++n)
                if (!m_useCount.contains(QString::number(n)))
                    m_freeNumbers.append(n);
            m_freeRangeLow = low;
        }
        while (!m_freeNumbers.isEmpty()) {
            // Take a random entry out by moving the last one into its place.
            const qsizetype at = random->bounded(qsizetype(m_freeNumbers.size()));
            const quint64 n = m_freeNumbers.at(at);
            m_freeNumbers[at] = m_freeNumbers.last();
            m_freeNumbers.removeLast();
            const QString id = QString::number(n);
            if (!m_useCount.contains(id)) { // it may have been noted since the list was made
                noteUsedID(id);
                return id;
            }
        }
        m_openLow = high;
        m_freeRangeLow = 0;
    }
    // Not reachable with fewer than 10^18 IDs in use.
    const QString id = QString::number(random->generate64());
    noteUsedID(id);
    return id;
}

int DomainLibrary::groupIndex(const QString& groupID) const
{
    return int(domainGroupIDs.indexOf(groupID));
}

void DomainLibrary::appendGroup(const QString& name, const QString& groupID)
{
    domainGroups.append(name);
    domainGroupIDs.append(groupID);
    domainGroupsCount.append(0);
    domainGroupsExpired.append(false);
}

void DomainLibrary::removeGroupAt(int index)
{
    if (index < 0 || index >= domainGroups.size())
        return;
    domainGroups.removeAt(index);
    domainGroupIDs.removeAt(index);
    if (index < domainGroupsCount.size())
        domainGroupsCount.removeAt(index);
    if (index < domainGroupsExpired.size())
        domainGroupsExpired.removeAt(index);
}

void DomainLibrary::recountGroups()
{
    domainGroupsCount = QList<int>(domainGroupIDs.size(), 0);
    if (domainGroupIDs.isEmpty())
        return;
    QHash<QString, int> indexOf;
    for (int i = int(domainGroupIDs.size()) - 1; i >= 0; --i)
        indexOf.insert(domainGroupIDs[i], i); // the first of equal IDs wins
    for (qsizetype i = 1; i < myDomains.size(); ++i) {
        const auto it = indexOf.constFind(myDomains[i].group);
        if (it != indexOf.constEnd())
            ++domainGroupsCount[it.value()];
    }
}
