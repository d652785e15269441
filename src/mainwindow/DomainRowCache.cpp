#include "mainwindow/DomainRowCache.h"

#include "mainwindow/DomainRow.h"
#include "mainwindow/DomainSort.h"
#include "store/DomainLibrary.h"

namespace {

// Shared copies point at the same characters; only texts that were changed need comparing.
inline bool same(const QString& a, const QString& b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// A cell tag against a text: tags hold texts here, read in place instead of converted (the
// conversion was the largest cost of a keystroke's refill).
inline bool sameTag(const QVariant& tag, const QString& text)
{
    if (tag.metaType() == QMetaType::fromType<QString>())
        return same(*static_cast<const QString*>(tag.constData()), text);
    return same(tag.toString(), text);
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

} // namespace

void DomainRowCache::clear()
{
    m_rows.clear();
    m_order.clear();
    m_keys.clear();
    m_numbers.clear();
    m_column = -1;
}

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

bool DomainRowCache::rowMatches(const Entry& e, int index, const DomainLibrary& library, const QDate& today) const
{
    if (!e.built || today != m_today)
        return false;
    const qvryDomain& r = library.myDomains.at(index);
    const QStringList& c = e.row.cells;
    const QList<QVariant>& t = e.row.cellTags;
    using R = DomainRow;
    return same(c.at(R::Name), r.name) && same(c.at(R::FtpServer), r.ftpServer) && same(c.at(R::FtpUser), r.ftpLogin)
           && same(c.at(R::FtpPassword), r.ftpPass) && same(c.at(R::Registrar), r.registrar)
           && same(c.at(R::Expiry), r.expiration) && same(c.at(R::Emails), r.emails) && same(c.at(R::Notes), r.notes)
           && same(c.at(R::SliderOffset), r.horSliderOffset) && same(c.at(R::Dns), r.DNS)
           && same(c.at(R::GroupId), r.group) && e.sortOrder == r.sortOrder && e.active == r.active
           && sameTag(t.at(R::Logins), r.logins) && sameTag(t.at(R::Subdomains), r.subdomains)
           && sameTag(t.at(R::Owner), r.owner) && sameTag(t.at(R::Databases), r.DB) && sameTag(t.at(R::DomainId), r.id);
}

std::vector<ListBoxRow> DomainRowCache::rows(const DomainLibrary& library, const std::vector<int>& indices,
                                             const QDate& today)
{
    const size_t n = size_t(library.myDomains.size());
    if (today != m_today) {
        m_rows.assign(n, Entry()); // every expired mark may differ
        m_today = today;
    }
    // After adds or deletes an entry may describe another record; rowMatches tells.
    m_rows.resize(n);
    std::vector<ListBoxRow> out;
    out.reserve(indices.size());
    for (int index : indices) {
        Entry& e = m_rows[size_t(index)];
        if (!rowMatches(e, index, library, today)) {
            const qvryDomain& record = library.myDomains.at(index);
            e.row = DomainRow::build(record, index, today);
            e.sortOrder = record.sortOrder;
            e.active = record.active;
            e.built = true;
        }
        out.push_back(e.row); // shares the cached lists: no allocation
    }
    return out;
}
