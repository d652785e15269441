#include "mainwindow/DomainRowCache.h"

#include "domain/DomainRow.h"
#include "mainwindow/DomainSort.h"
#include "store/DomainLibrary.h"

namespace {

// Shared copies point at the same characters; only texts that were changed need comparing.
inline bool same(const QString& a, const QString& b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

const QString& sortText(const qvryDomain& r, int column)
{
    switch (column) {
    case DomainSort::ByName: return r.name;
    case DomainSort::ByRegistrar: return r.registrar;
    case DomainSort::ByExpiry: return r.expiration;
    case DomainSort::ByDns: return r.DNS;
    case DomainSort::ByGroup: return r.group;
    default: {
        static const QString none;
        return none;
    }
    }
}

// The record texts a row is built from (DomainRow::build keeps each one unchanged in a cell or tag).
template<typename Visit>
inline void forEachText(const qvryDomain& r, Visit visit)
{
    int i = 0;
    for (const QString* text : {&r.name, &r.ftpServer, &r.ftpLogin, &r.ftpPass, &r.registrar, &r.expiration, &r.emails,
                                &r.notes, &r.horSliderOffset, &r.DNS, &r.group, &r.logins, &r.subdomains, &r.owner,
                                &r.DB, &r.id})
        visit(i++, *text);
}

// How many rows ahead a refill asks for the records and entries it reads: they lie far apart.
constexpr size_t Ahead = 8;

inline void prefetchBytes(const void* start, size_t bytes)
{
    const char* p = static_cast<const char*>(start);
    for (size_t at = 0; at < bytes; at += 64)
        __builtin_prefetch(p + at);
}

} // namespace

const std::vector<int>& DomainRowCache::order(const DomainLibrary& library, int column)
{
    const QList<qvryDomain>& records = library.myDomains;
    const size_t n = size_t(records.size());
    bool valid = column == m_column && m_keys.size() == n;
    for (size_t i = 1; valid && i < n; ++i) {
        const qvryDomain& r = records.at(qsizetype(i));
        valid = column == DomainSort::ByCustom ? r.sortOrder == m_numbers[i] : same(sortText(r, column), m_keys[i]);
    }
    if (valid)
        return m_order;

    m_column = column;
    m_keys.assign(n, QString());
    m_numbers.assign(n, 0);
    std::vector<QString> texts;
    texts.reserve(n ? n - 1 : 0);
    for (size_t i = 1; i < n; ++i) {
        const qvryDomain& r = records.at(qsizetype(i));
        m_numbers[i] = r.sortOrder;
        m_keys[i] = sortText(r, column);
        texts.push_back(column == DomainSort::ByCustom ? QString::number(r.sortOrder) : m_keys[i]);
    }
    m_order = DomainSort::order(texts, column);
    for (int& index : m_order)
        ++index; // texts started at record 1
    return m_order;
}

void DomainRowCache::takeTexts(const qvryDomain& record, Texts& texts)
{
    forEachText(record, [&texts](int i, const QString& text) {
        texts.data[i] = text.constData();
        texts.size[i] = text.size();
    });
}

bool DomainRowCache::sameTexts(const qvryDomain& record, const Texts& texts)
{
    bool same = true;
    forEachText(record, [&](int i, const QString& text) {
        same = same && texts.data[i] == text.constData() && texts.size[i] == text.size();
    });
    return same;
}

std::vector<const ListBoxRow*> DomainRowCache::rows(const DomainLibrary& library, const std::vector<int>& indices,
                                                    const QDate& today)
{
    const QList<qvryDomain>& records = library.myDomains;
    const size_t n = size_t(records.size());
    if (!m_entries) {
        m_entries = std::make_shared<std::vector<Entry>>(n);
    } else if (m_entries->size() != n) {
        auto resized = std::make_shared<std::vector<Entry>>(*m_entries);
        resized->resize(n);
        m_entries = std::move(resized);
    }
    std::vector<Entry>& entries = *m_entries;
    if (today != m_today) {
        for (Entry& e : entries)
            e.built = false; // every expired mark may differ
        m_today = today;
    }
    std::vector<const ListBoxRow*> out;
    out.reserve(indices.size());
    for (size_t k = 0; k < indices.size(); ++k) {
        if (k + Ahead < indices.size()) {
            const size_t next = size_t(indices[k + Ahead]);
            prefetchBytes(&records.at(qsizetype(next)), sizeof(qvryDomain));
            prefetchBytes(&entries[next], sizeof(Entry));
        }
        const int index = indices[k];
        Entry& e = entries[size_t(index)];
        const qvryDomain& record = records.at(index);
        // A text changed anywhere (an edit, a re-read of the file) shows as a new place. After
        // adds or deletes an entry may have been built from another record; that shows too.
        if (!e.built || e.sortOrder != record.sortOrder || e.active != record.active || !sameTexts(record, e.texts)) {
            e.row = DomainRow::build(record, index, today);
            takeTexts(record, e.texts);
            e.sortOrder = record.sortOrder;
            e.active = record.active;
            e.built = true;
        }
        out.push_back(&e.row);
    }
    return out;
}
