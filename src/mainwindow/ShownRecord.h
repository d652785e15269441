#pragma once

#include <QList>
#include <QString>

class ListBox;
class qvryDomain;

// The record a view was loaded from, held by its ID: records move in the library and rows in the
// domain list (sorting, deleting, a refill) while the ID stays. Each look-up tries the index where
// the record stood the last time first, so the usual case costs one comparison.
class ShownRecord
{
public:
    // Holds the record's ID from now on; records is the library it stands in (when it does).
    void set(const qvryDomain& record, const QList<qvryDomain>& records);
    void clear();
    const QString& id() const { return m_id; }

    // Index in records of the record with the ID, 0 when none has it (or no ID is held).
    int index(const QList<qvryDomain>& records) const;
    // The record itself, nullptr when none has the ID.
    qvryDomain* find(QList<qvryDomain>& records) const;
    // The domain list's row of the record: the selected row when it is the one, -1 when none.
    int row(const ListBox& domains) const;

private:
    QString m_id;
    mutable int m_indexHint = 0;
};
