#include "mainwindow/DomainFilter.h"

#include "store/DomainLibrary.h"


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

// Case-insensitive substring search tuned for the short texts typed into the search field:
// jump between the places where the first character can match (SIMD character scans) and
// compare the rest there. Exact: for an ASCII first character every text character that folds to
// it is one of the candidates; any other needle goes to Qt's own search.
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
        const QChar first = needle.at(0);
        m_first[m_count++] = first.toLower();
        if (first.toUpper() != first.toLower())
            m_first[m_count++] = first.toUpper();
        if (first.toLower() == u'k')
            m_first[m_count++] = QChar(0x212A); // Kelvin sign
        if (first.toLower() == u's')
            m_first[m_count++] = QChar(0x017F); // long s
        m_rest = QStringView(m_needle).mid(1);
    }

    bool in(QStringView text) const
    {
        if (m_fallback)
            return text.contains(m_needle, Qt::CaseInsensitive);
        const qsizetype last = text.size() - m_needle.size();
        for (int k = 0; k < m_count; ++k) {
            for (qsizetype at = last >= 0 ? text.indexOf(m_first[k]) : -1; at >= 0 && at <= last;
                 at = text.indexOf(m_first[k], at + 1)) {
                if (m_rest.isEmpty() || text.mid(at + 1, m_rest.size()).compare(m_rest, Qt::CaseInsensitive) == 0)
                    return true;
            }
        }
        return false;
    }

private:
    QString m_needle;
    QStringView m_rest;
    QChar m_first[4];
    int m_count = 0;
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
        text += *fields[i];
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
    for (int i = 1; i < records.size(); ++i) {
        const qvryDomain& r = records.at(i);
        const bool inGroup = params.group.contains(r);
        bool out = !inGroup || (params.hideInactive && !r.active);
        if (!out && searching) {
            const QString* fields[6];
            const int n = scopeFields(params.scope, r, fields);
            bool found = false;
            if (perField || n <= 1) {
                for (int f = 0; f < n && !found; ++f)
                    found = finder.in(*fields[f]);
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
