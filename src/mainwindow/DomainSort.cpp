/*
 * Converts the library's stored sort names to columns and back, and sorts by precomputed keys.
 * keyFor turns each cell into a Key of rank, number, 64-bit prefix and case-folded text.
 * compareKeys compares those fields in that order. order stable-sorts key/index pairs into a
 * permutation, which sortRows applies to whole rows.
 */
#include "mainwindow/DomainSort.h"

#include "platform/DateText.h"
#include "store/GridTexts.h"

#include <algorithm>
#include <cmath>

int DomainSort::columnFor(const QString& sortBy)
{
    struct Pair
    {
        const char* name;
        int column;
    };
    static const Pair pairs[] = {
        {"Domain", ByName}, {"Expiration", ByExpiry}, {"Registrar", ByRegistrar}, {"DNS", ByDns}, {"Group", ByGroup}};
    for (const Pair& p : pairs)
        if (sortBy.compare(QLatin1StringView(p.name), Qt::CaseInsensitive) == 0)
            return p.column;
    // An empty or unknown name falls back to the custom column, the same as "Custom" itself.
    return ByCustom;
}

QString DomainSort::sortByFor(int column)
{
    switch (column) {
    case ByName: return QStringLiteral("Domain");
    case ByExpiry: return QStringLiteral("Expiration");
    case ByRegistrar: return QStringLiteral("Registrar");
    case ByDns: return QStringLiteral("DNS");
    case ByGroup: return QStringLiteral("Group");
    default: return QStringLiteral("Custom");
    }
}

DomainSort::Key DomainSort::keyFor(int column, const QString& cellText)
{
    Key key;
    if (column == ByCustom) {
        bool ok = false;
        const double v = cellText.trimmed().toDouble(&ok);
        // Text that is not a number, and NaN or infinity, count as position 0.
        key.number = ok && std::isfinite(v) ? v : 0.0;
        return key;
    }
    if (column == ByExpiry) {
        // Expiry ranks are 0 for empty, 1 for a parsed date and 2 for other text. Outside rank 1
        // the number stays 0, so rank 2 texts are ordered by prefix and text.
        if (cellText.isEmpty())
            return key; // rank 0: empty before everything
        if (const std::optional<QDate> date = DateText::parse(cellText)) {
            key.rank = 1;
            // The Julian day makes two dates on the same day equal, whatever their written form.
            key.number = double(date->toJulianDay());
            return key;
        }
        key.rank = 2;
    }
    // A DNS entry holding a separator is stored escaped, behind a mark that would sort it last:
    // the order is that of the text the user reads, as search and export see it.
    key.text = (column == ByDns ? GridTexts::plain(cellText, GridTexts::dns()) : cellText).toCaseFolded();
    // Packs four UTF-16 units of 16 bits each, first unit highest, and pads shorter texts with 0.
    // For example, "ab" gives 0x0061006200000000, so prefixes order like the texts.
    for (int i = 0; i < 4; ++i)
        key.prefix = (key.prefix << 16) | (i < key.text.size() ? key.text.at(i).unicode() : 0u);
    return key;
}

int DomainSort::compareKeys(const Key& a, const Key& b)
{
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    // For text columns number is always 0 and this test falls through. Custom keys with equal
    // numbers end up equal, since their prefix and text are empty.
    if (a.number != b.number)
        return a.number < b.number ? -1 : 1;
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix ? -1 : 1;
    // Reached only when the first four units match; the full texts decide.
    const int c = QStringView(a.text).compare(QStringView(b.text));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int DomainSort::compare(int column, const QString& a, const QString& b)
{
    return compareKeys(keyFor(column, a), keyFor(column, b));
}

std::vector<int> DomainSort::order(const std::vector<QString>& texts, int column)
{
    // Keys and indices side by side: the sort then reads memory in order instead of hopping.
    std::vector<std::pair<Key, int>> keyed;
    keyed.reserve(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        keyed.emplace_back(keyFor(column, texts[i]), int(i));
    // stable_sort keeps equal keys in their input order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const std::pair<Key, int>& x, const std::pair<Key, int>& y) {
        return compareKeys(x.first, y.first) < 0;
    });
    std::vector<int> perm;
    perm.reserve(keyed.size());
    for (const auto& k : keyed)
        perm.push_back(k.second);
    return perm;
}

void DomainSort::sortRows(std::vector<ListBoxRow>& rows, int column)
{
    std::vector<QString> texts;
    texts.reserve(rows.size());
    for (const ListBoxRow& r : rows)
        texts.push_back(column < r.cells.size() ? r.cells.at(column) : QString());
    const std::vector<int> perm = order(texts, column);
    std::vector<ListBoxRow> sorted;
    sorted.reserve(rows.size());
    for (int i : perm)
        sorted.push_back(std::move(rows[size_t(i)]));
    rows = std::move(sorted);
}
