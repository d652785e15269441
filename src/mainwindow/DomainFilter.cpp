#include "mainwindow/DomainFilter.h"

#include "store/DomainLibrary.h"
#include "store/GridTexts.h"

#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

const QString separator = QStringLiteral("  ");

// The fields a scope searches, in the order "Everything" joins them.
int scopeFields(DomainFilter::Scope scope, const qvryDomain& r, const QString* fields[6])
{
    using Scope = DomainFilter::Scope;
    switch (scope) {
    case Scope::Everything:
        fields[0] = &r.name;
        fields[1] = &r.notes;
        fields[2] = &r.logins;
        fields[3] = &r.subdomains;
        fields[4] = &r.DNS;
        fields[5] = &r.owner;
        return 6;
    case Scope::DomainNames: fields[0] = &r.name; return 1;
    case Scope::Notes: fields[0] = &r.notes; return 1;
    case Scope::Logins: fields[0] = &r.logins; return 1;
    case Scope::Subdomains: fields[0] = &r.subdomains; return 1;
    case Scope::Dns: fields[0] = &r.DNS; return 1;
    case Scope::Owner: fields[0] = &r.owner; return 1;
    case Scope::Unknown: return 0;
    }
    return 0;
}

// A grid's text as the user reads it: one holding a separator inside a value is stored escaped
// (rarely), and the search must not see that form. Only the grid fields can be escaped.
QString plainField(const QString& field, const qvryDomain& r)
{
    if (&field == &r.logins)
        return GridTexts::plain(field, GridTexts::logins());
    if (&field == &r.subdomains)
        return GridTexts::plain(field, GridTexts::subdomains());
    if (&field == &r.DNS)
        return GridTexts::plain(field, GridTexts::dns());
    if (&field == &r.owner)
        return GridTexts::plain(field, GridTexts::owner());
    return field;
}

// Case-insensitive substring search tuned for the short texts typed into the search field. The
// places where the needle's first character can match are found eight characters at a time, all
// case forms in one pass, and the rest is compared there. Exact: Qt compares case-folded
// characters, and the only characters outside ASCII that fold into it are the Kelvin sign (to
// "k") and the long s (to "s"), which are candidates too. A needle starting outside ASCII goes to
// Qt's own search.
class Finder
{
public:
    explicit Finder(const QString& needle)
        : m_needle(needle)
    {
        if (needle.isEmpty() || needle.at(0).unicode() >= 0x80) {
            m_fallback = true;
            return;
        }
        const char16_t first = needle.at(0).toLower().unicode();
        m_first = first;
        m_odd = first;
        if (first >= u'a' && first <= u'z')
            m_foldBit = 0x20; // (c | 0x20) == first exactly for both cases of an ASCII letter
        if (first == u'k')
            m_odd = 0x212A; // Kelvin sign
        if (first == u's')
            m_odd = 0x017F; // long s
        for (qsizetype i = 1; i < needle.size(); ++i) {
            const char16_t c = needle.at(i).unicode();
            m_restAscii = m_restAscii && c < 0x80;
            m_rest.push_back(c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c);
        }
    }

    bool in(QStringView text) const
    {
        if (m_fallback)
            return text.contains(m_needle, Qt::CaseInsensitive);
        const char16_t* s = text.utf16();
        const qsizetype n = text.size();
        const qsizetype last = n - m_needle.size(); // the last place a match can start
        qsizetype i = 0;
#ifdef __SSE2__
        const __m128i fold = _mm_set1_epi16(short(m_foldBit));
        const __m128i first = _mm_set1_epi16(short(m_first));
        const __m128i odd = _mm_set1_epi16(short(m_odd));
        for (; i <= last && i + 8 <= n; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(_mm_or_si128(v, fold), first), _mm_cmpeq_epi16(v, odd));
            for (uint mask = uint(_mm_movemask_epi8(hit)); mask; mask &= mask - 1, mask &= mask - 1) {
                const qsizetype at = i + qCountTrailingZeroBits(mask) / 2;
                if (at > last)
                    return false;
                if (restAt(s + at + 1))
                    return true;
            }
        }
#endif
        for (; i <= last; ++i) {
            const char16_t c = s[i];
            if (((c | m_foldBit) == m_first || c == m_odd) && restAt(s + i + 1))
                return true;
        }
        return false;
    }

private:
    // Whether the needle's rest matches at p (there is room for it).
    bool restAt(const char16_t* p) const
    {
        if (!m_restAscii)
            return QStringView(p, qsizetype(m_rest.size())).compare(QStringView(m_needle).mid(1), Qt::CaseInsensitive) == 0;
        for (size_t j = 0; j < m_rest.size(); ++j) {
            const char16_t c = p[j];
            const char16_t want = m_rest[j];
            if (c == want)
                continue;
            if (c < 0x80) {
                if (c >= u'A' && c <= u'Z' && c + 0x20 == want)
                    continue;
                return false;
            }
            if (QChar::toCaseFolded(char32_t(c)) != want)
                return false;
        }
        return true;
    }

    QString m_needle;
    std::vector<char16_t> m_rest; // characters after the first, ASCII letters in lower case
    bool m_restAscii = true;
    char16_t m_first = 0;
    char16_t m_odd = 0;
    char16_t m_foldBit = 0;
    bool m_fallback = false;
};

} // namespace

bool DomainFilter::GroupSelection::contains(const qvryDomain& record) const
{
    switch (kind) {
    case Library: return true;
    case Group: return !record.group.isEmpty() && record.group.compare(groupId, Qt::CaseInsensitive) == 0;
    case None: return false;
    }
    return false;
}

QStringList DomainFilter::scopeTexts()
{
    return {QStringLiteral("Search Everything"),
            QStringLiteral("Search Domain Names"),
            QStringLiteral("Search Notes"),
            QStringLiteral("Search Logins"),
            QStringLiteral("Search Subdomains"),
            QStringLiteral("Search DNS"),
            QStringLiteral("Search Owner")};
}

QString DomainFilter::scopeText(Scope scope)
{
    const int i = int(scope);
    const QStringList texts = scopeTexts();
    return i < texts.size() ? texts.at(i) : QString();
}

DomainFilter::Scope DomainFilter::scopeFromText(const QString& text)
{
    const QStringList texts = scopeTexts();
    for (int i = 0; i < texts.size(); ++i)
        if (texts.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return Scope(i);
    return Scope::Unknown;
}

QString DomainFilter::searchText(const qvryDomain& record, Scope scope)
{
    const QString* fields[6];
    const int n = scopeFields(scope, record, fields);
    QString text;
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            text += separator;
        text += GridTexts::isEscaped(*fields[i]) ? plainField(*fields[i], record) : *fields[i];
    }
    return text;
}

DomainFilter::Result DomainFilter::filter(const DomainLibrary& library, const Params& params)
{
    Result result;
    if (params.group.kind == GroupSelection::None)
        return result;

    const bool searching = !params.text.isEmpty();
    const Finder finder(params.text);
    // Without a blank the search text cannot reach across the two-blank joins, so each field can
    // be searched on its own instead of building the joined text for every record.
    const bool perField = !params.text.contains(QLatin1Char(' '));

    const QList<qvryDomain>& records = library.myDomains;
    result.indices.reserve(records.size());
    // The texts lie apart in memory and each search waits for its first characters to arrive, so
    // the texts of a record a few places ahead are asked for early.
    constexpr int ahead = 8;
    for (int i = 1; i < records.size(); ++i) {
        const qvryDomain& r = records.at(i);
        if (searching && i + ahead < records.size()) {
            const QString* next[6];
            const int n = scopeFields(params.scope, records.at(i + ahead), next);
            for (int f = 0; f < n; ++f)
                __builtin_prefetch(next[f]->constData());
        }
        const bool inGroup = params.group.contains(r);
        bool out = !inGroup || (params.hideInactive && !r.active);
        if (!out && searching) {
            const QString* fields[6];
            const int n = scopeFields(params.scope, r, fields);
            bool found = false;
            if (perField || n <= 1) {
                for (int f = 0; f < n && !found; ++f) {
                    const QString& field = *fields[f];
                    found = GridTexts::isEscaped(field) ? finder.in(plainField(field, r)) : finder.in(field);
                }
            } else {
                found = finder.in(searchText(r, params.scope));
            }
            out = !found;
        }
        if (out) {
            if (!r.active && inGroup)
                ++result.inactiveLeftOut;
            continue;
        }
        result.indices.append(i);
    }
    return result;
}

QString DomainFilter::domainCountText(int rows)
{
    return QString::number(rows) + (rows == 1 ? QStringLiteral(" Domain") : QStringLiteral(" Domains"));
}

QString DomainFilter::inactiveCountText(int inactive)
{
    return QString::number(inactive)
           + (inactive == 1 ? QStringLiteral(" Inactive Domain") : QStringLiteral(" Inactive Domains"));
}
