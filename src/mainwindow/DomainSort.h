#pragma once

#include "platform/ListBoxModel.h"

#include <QString>

#include <vector>

// The six orders of the domain list. Each order sorts by one row column; the comparison is a
// strict weak ordering so a stable sort gives one well-defined result:
//  - name, registrar, DNS (the plain text, without the escapes of its stored form) and group ID
//    compare as text, ignoring case;
//  - expiry: empty texts first, then texts that are dates by their day (same day = equal), then
//    the remaining texts by text; so a date and a non-date never compare by text;
//  - custom position by number (not a number counts as 0).
class DomainSort
{
public:
    // clang-format off
    enum Column { ByName = 0, ByRegistrar = 4, ByExpiry = 5, ByDns = 9, ByGroup = 10, ByCustom = 11 };
    // clang-format on

    // "Domain" 0, "Expiration" 5, "Registrar" 4, "DNS" 9, "Group" 10, "Custom" and anything else 11.
    static int columnFor(const QString& sortBy);
    // The order name of a sort column ("Custom" for columns that name no order).
    static QString sortByFor(int column);

    // A precomputed comparison key, so a sort parses and folds each text once.
    struct Key
    {
        int rank = 0;
        double number = 0;
        quint64 prefix = 0; // first four UTF-16 units of text, so most pairs never reach the text
        QString text;       // case-folded
    };
    static Key keyFor(int column, const QString& cellText);
    static int compareKeys(const Key& a, const Key& b);
    // -1, 0 or 1 for two cell texts of `column`.
    static int compare(int column, const QString& a, const QString& b);

    // Orders rows by `column`, ascending and stable.
    static void sortRows(std::vector<ListBoxRow>& rows, int column);
    // The permutation that sorts `texts` (stable): result[k] is the index of the k-th text.
    static std::vector<int> order(const std::vector<QString>& texts, int column);
};
