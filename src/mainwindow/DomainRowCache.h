#pragma once

#include "platform/ListBoxModel.h"
#include "store/qvryDomain.h"

#include <QDate>
#include <QList>

#include <memory>
#include <vector>

class DomainLibrary;

// Keeps what a refill of the domain list needs between keystrokes: the rows built for each
// record and the library's order in the current sort column. Both are checked against the
// records on every use (mostly a pointer comparison of shared texts), so an edit made anywhere
// is never hidden by a stale entry; unchanged records cost no allocation at all.
class DomainRowCache
{
public:
    // Record indices of the whole library in the order of `column` (stable: ties keep library
    // order), so any filtered subset taken in this order is sorted already.
    const std::vector<int>& order(const DomainLibrary& library, int column);
    // The rows for these records, in the given order. They stay here and are lent to the list
    // (ListBox::lendRows), with owner() keeping them alive for as long as the list shows them.
    std::vector<const ListBoxRow*> rows(const DomainLibrary& library, const std::vector<int>& indices,
                                        const QDate& today);
    std::shared_ptr<const void> owner() const { return m_entries; }

private:
    // Where each text of the record the row was built from starts, and its length. The row holds
    // those very texts (shared), so their characters stay where they are and can't change while
    // the entry lives: a record text at the same place with the same length is the same text.
    struct Texts
    {
        static constexpr int Count = 16;
        const QChar* data[Count] = {};
        qsizetype size[Count] = {};
    };
    struct Entry
    {
        Texts texts;
        qint64 sortOrder = 0;
        bool active = true;
        bool built = false;
        ListBoxRow row;
    };
    static void takeTexts(const qvryDomain& record, Texts& texts);
    static bool sameTexts(const qvryDomain& record, const Texts& texts);

    // By record index. The list may read any row lent before, up to the next lending: so entries
    // are never moved or destroyed, only rebuilt in place; another record count gets a new copy.
    std::shared_ptr<std::vector<Entry>> m_entries;
    QDate m_today;
    int m_column = -1;
    std::vector<int> m_order;
    std::vector<QString> m_keys; // the sort text each record had when m_order was made
    std::vector<qint64> m_numbers;
};
