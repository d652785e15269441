#include "store/DomainLibrary.h"

#include <QRandomGenerator>

DomainLibrary::DomainLibrary()
{
    clear();
}

void DomainLibrary::clear()
{
    myDomains.clear();
    myDomains.append(qvryDomain{});
    usedDomainIDs.clear();
    m_usedIDs.clear();
    domainGroups.clear();
    domainGroupIDs.clear();
    domainGroupsCount.clear();
    domainGroupsExpired.clear();
    totalDomains = 0;
}

void DomainLibrary::noteUsedID(const QString& id)
{
    usedDomainIDs.append(id);
    m_usedIDs.insert(id);
}

QString DomainLibrary::generateDomainID()
{
    // Draw from 10..9999 as long as that range has room; past that, widen the range so a
    // large library never loops looking for a free number.
    quint32 low = 10, high = 10000;
    while (qsizetype(m_usedIDs.size()) * 2 >= qsizetype(high - low) && high < 1000000000u)
        high *= 10;
    for (;;) {
        const QString id = QString::number(QRandomGenerator::global()->bounded(low, high));
        if (!m_usedIDs.contains(id)) {
            noteUsedID(id);
            return id;
        }
    }
}
