/*
 * Keeps the re-login intervals in one table of menu text and milliseconds, so texts() and
 * periodMs() always agree.
 */
#include "store/ReLoginInterval.h"

#include <iterator>

namespace {

struct Row
{
    const char* text;
    int periodMs;
};

constexpr Row Rows[] = {
    {"1 Minute", 60000},
    {"5 Minutes", 300000},
    {"10 Minutes", 600000},
    {"30 Minutes", 1800000},
    {"1 Hour", 3600000},
    {"3 Hours", 10800000},
};

} // namespace

QStringList ReLoginInterval::texts()
{
    QStringList list;
    for (const Row& row : Rows)
        list.append(QString::fromLatin1(row.text));
    return list;
}

// A linear scan of the six rows: "5 minutes" matches "5 Minutes" and gives 300000.
std::optional<int> ReLoginInterval::periodMs(const QString& text)
{
    for (const Row& row : Rows)
        if (text.compare(QLatin1StringView(row.text), Qt::CaseInsensitive) == 0)
            return row.periodMs;
    return std::nullopt;
}
