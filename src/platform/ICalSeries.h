#pragma once

#include "platform/ICalRecord.h"

#include <QDateTime>
#include <QList>

// A repeating event as other calendar programs write it: one VEVENT with RRULE or RDATE (less its
// EXDATEs), and beside it in the same file the occurrences that were moved or changed, each a
// VEVENT of the same UID with a RECURRENCE-ID. Queries hand such an event out as its occurrences.
class ICalSeries
{
public:
    // Whether record stands for a series: it repeats, or it is a moved occurrence of a series kept
    // in the same file.
    static bool isSeries(const ICalRecord& record);

    // The occurrences of record's series that touch [start, end], in time order and then the moved
    // ones; an invalid date leaves that side open. Each is a record of its own with the occurrence's
    // dates and its RECURRENCE-ID (isOccurrence). A rule without end gives at most MaxOccurrences.
    static QList<ICalHandle> occurrences(const ICalRecord& record, const QDateTime& start, const QDateTime& end);

    // The occurrence of record's series whose RECURRENCE-ID is recurrenceId, or nullptr.
    static ICalHandle occurrence(const ICalRecord& record, const QDateTime& recurrenceId);

    // Whether the event record, from its start to its end (its start when it has none), touches [start, end].
    static bool touches(const ICalRecord& record, const QDateTime& start, const QDateTime& end);

    static constexpr int MaxOccurrences = 5000;
};
