/*
 * Remembers a record by its ID and finds it again, trying the remembered index (or the selected
 * row) before a full scan. Index 0 doubles as "none", so neither scan ever reports position 0.
 */
#include "mainwindow/ShownRecord.h"

#include "domain/DomainRow.h"
#include "platform/ListBox.h"
#include "store/qvryDomain.h"

void ShownRecord::set(const qvryDomain& record, const QList<qvryDomain>& records)
{
    m_id = record.id;
    // The address test tells whether record is an element of records; a copy from elsewhere leaves
    // the hint at 0, which forces a scan.
    const bool inRecords = !records.isEmpty() && &record >= &records.front() && &record <= &records.back();
    m_indexHint = inRecords ? int(&record - &records.front()) : 0;
}

void ShownRecord::clear()
{
    m_id.clear();
    m_indexHint = 0;
}

int ShownRecord::index(const QList<qvryDomain>& records) const
{
    if (m_id.isEmpty())
        return 0;
    if (m_indexHint > 0 && m_indexHint < records.size() && records.at(m_indexHint).id == m_id)
        return m_indexHint;
    // A hit updates the mutable hint, so the next look-up costs one comparison.
    for (int i = 1; i < records.size(); ++i) {
        if (records.at(i).id == m_id) {
            m_indexHint = i;
            return i;
        }
    }
    return 0;
}

qvryDomain* ShownRecord::find(QList<qvryDomain>& records) const
{
    const int i = index(records);
    return i > 0 ? &records[i] : nullptr;
}

int ShownRecord::row(const ListBox& domains) const
{
    if (m_id.isEmpty())
        return -1;
    const int selected = domains.ListIndex();
    if (selected >= 0 && DomainRow::id(domains, selected) == m_id)
        return selected;
    for (int row = 0; row < domains.ListCount(); ++row) {
        if (DomainRow::id(domains, row) == m_id)
            return row;
    }
    return -1;
}
