#include "platform/ICalSeries.h"

#include <QSet>

#include <algorithm>
#include <libical/ical.h>

namespace {

constexpr qint64 Day = 24 * 60 * 60;
// A hostile rule (every second, for ever) must not hold the query up.
constexpr int MaxSteps = 200000;

bool repeats(icalcomponent* item)
{
    return icalcomponent_get_first_property(item, ICAL_RRULE_PROPERTY) ||
           icalcomponent_get_first_property(item, ICAL_RDATE_PROPERTY);
}

bool isMoved(icalcomponent* item)
{
    return icalcomponent_get_first_property(item, ICAL_RECURRENCEID_PROPERTY) != nullptr;
}

// Of the events and tasks of one UID, the events that are the series itself (no RECURRENCE-ID) or
// its moved occurrences.
QList<icalcomponent*> eventsOf(const QList<icalcomponent*>& sameUid, bool moved)
{
    QList<icalcomponent*> found;
    for (icalcomponent* c : sameUid)
        if (icalcomponent_isa(c) == ICAL_VEVENT_COMPONENT && isMoved(c) == moved)
            found << c;
    return found;
}

icalcomponent* seriesOf(const QList<icalcomponent*>& sameUid, icalcomponent* item)
{
    if (!isMoved(item))
        return repeats(item) ? item : nullptr;
    const QList<icalcomponent*> masters = eventsOf(sameUid, false);
    return !masters.isEmpty() && repeats(masters.first()) ? masters.first() : nullptr;
}

// As the record reads it back: a day is its local midnight, a time without zone the local clock.
qint64 seconds(const icaltimetype& t)
{
    const QDate day(t.year, t.month, t.day);
    if (t.is_date)
        return QDateTime(day, QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
    if (!t.zone)
        return QDateTime(day, QTime(t.hour, t.minute, t.second), Qt::LocalTime).toSecsSinceEpoch();
    return qint64(icaltime_as_timet_with_zone(t, t.zone));
}

icaltimetype propertyTime(icalproperty* p, icalcomponent* item)
{
    return p ? icalproperty_get_datetime_with_component(p, item) : icaltime_null_time();
}

// An RDATE's time (a period's start), in the zone its TZID names.
icaltimetype rdateTime(icalproperty* p, icalcomponent* calendar)
{
    const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
    icaltimetype t = icaltime_is_null_time(value.time) ? value.period.start : value.time;
    if (icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER)) {
        const char* name = icalparameter_get_tzid(tzid);
        icaltimezone* zone = icalcomponent_get_timezone(calendar, name);
        if (!zone)
            zone = icaltimezone_get_builtin_timezone(name);
        if (zone)
            t = icaltime_set_timezone(&t, zone);
    }
    return t;
}

bool sameOccurrence(const icaltimetype& a, const icaltimetype& b)
{
    if (a.is_date || b.is_date)
        return icaltime_compare_date_only(a, b) == 0;
    return icaltime_compare(a, b) == 0;
}

void setTime(icalproperty* p, const icaltimetype& t)
{
    icalproperty_set_value(p, t.is_date ? icalvalue_new_date(t) : icalvalue_new_datetime(t));
}

void removeAll(icalcomponent* item, icalproperty_kind kind)
{
    while (icalproperty* p = icalcomponent_get_first_property(item, kind)) {
        icalcomponent_remove_property(item, p);
        icalproperty_free(p);
    }
}

} // namespace

bool ICalSeries::isSeries(const ICalRecord& record)
{
    if (record.m_kind != ICalRecord::Kind::Event)
        return false;
    // Most events neither repeat nor were moved: that is told without the others of their UID.
    if (!isMoved(record.m_item))
        return repeats(record.m_item);
    return seriesOf(record.itemsWithMyUid(), record.m_item) != nullptr;
}

bool ICalSeries::touches(const ICalRecord& record, const QDateTime& start, const QDateTime& end)
{
    const QDateTime first = record.date(ICalRecord::Date::Start);
    if (!first.isValid())
        return false;
    QDateTime last = record.date(ICalRecord::Date::End);
    if (!last.isValid() || last < first)
        last = first;
    return (!end.isValid() || first <= end) && (!start.isValid() || last >= start);
}

QList<ICalHandle> ICalSeries::occurrences(const ICalRecord& record, const QDateTime& start, const QDateTime& end)
{
    icalcomponent* calendar = record.calendar();
    const QList<icalcomponent*> sameUid = record.itemsWithMyUid();
    icalcomponent* master = record.m_kind == ICalRecord::Kind::Event ? seriesOf(sameUid, record.m_item) : nullptr;
    if (!master)
        return {};
    const icaltimetype first = propertyTime(icalcomponent_get_first_property(master, ICAL_DTSTART_PROPERTY), master);
    if (icaltime_is_null_time(first) || !icaltime_is_valid_time(first))
        return {};
    icalproperty* endProperty = icalcomponent_get_first_property(master, ICAL_DTEND_PROPERTY);
    const icaldurationtype length =
        endProperty ? icaltime_subtract(propertyTime(endProperty, master), first) : icaldurationtype_null_duration();
    const QList<icalcomponent*> moved = eventsOf(sameUid, true);

    // Times given by the series and not taken out by an EXDATE or moved elsewhere. An occurrence
    // that starts before earliest ends before the window.
    const qint64 earliest =
        start.isValid() ? start.toSecsSinceEpoch() - std::max<qint64>(0, icaldurationtype_as_int(length)) : 0;
    const qint64 last = end.isValid() ? end.toSecsSinceEpoch() : 0;
    QList<icaltimetype> times;
    QSet<qint64> seen;
    const auto offer = [&](icaltimetype t) {
        t.zone = first.zone;
        t.is_date = first.is_date;
        if (icaltime_is_null_time(t) || seen.contains(seconds(t)))
            return;
        icaltimetype at = first;
        if (icalproperty_recurrence_is_excluded(master, &at, &t))
            return;
        for (icalcomponent* change : moved)
            if (sameOccurrence(
                    propertyTime(icalcomponent_get_first_property(change, ICAL_RECURRENCEID_PROPERTY), change), t))
                return;
        seen.insert(seconds(t));
        times << t;
    };

    offer(first);
    // Gathered first: the EXDATE test in offer() walks the same component's properties.
    QList<icalproperty*> rules, dates;
    for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(master, ICAL_RRULE_PROPERTY))
        rules << p;
    for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(master, ICAL_RDATE_PROPERTY))
        dates << p;
    for (icalproperty* p : std::as_const(rules)) {
        const icalrecurrencetype rule = icalproperty_get_rrule(p);
        icalrecur_iterator* it = icalrecur_iterator_new(rule, first);
        if (!it)
            continue;
        // A rule that counts its occurrences has to be walked from its first one.
        if (rule.count == 0 && start.isValid()) {
            // A day earlier: the iterator takes days and zone-less times as if they were UTC.
            const icaltimetype from =
                icaltime_from_timet_with_zone(time_t(earliest - Day), first.is_date, icaltimezone_get_utc_timezone());
            icalrecur_iterator_set_start(it, from);
        }
        int produced = 0;
        for (int step = 0; step < MaxSteps && produced < MaxOccurrences; ++step) {
            const icaltimetype t = icalrecur_iterator_next(it);
            if (icaltime_is_null_time(t) || (end.isValid() && seconds(t) > last))
                break;
            // Too early to touch the window: walked past, not counted.
            if (start.isValid() && seconds(t) < earliest)
                continue;
            offer(t);
            ++produced;
        }
        icalrecur_iterator_free(it);
    }
    for (icalproperty* p : std::as_const(dates))
        offer(icaltime_convert_to_zone(rdateTime(p, calendar), const_cast<icaltimezone*>(first.zone)));
    std::sort(times.begin(), times.end(), [](const icaltimetype& a, const icaltimetype& b) {
        return seconds(a) < seconds(b);
    });

    // Each occurrence is a copy of the series' event, in one calendar with the file's time zones
    // that the occurrences share.
    const auto frame = std::make_shared<ICalRecord::Reading>(
        ICalRecord::frameOf(calendar, ICalRecord::zonesOf(calendar)), QByteArray());
    const auto cut = [&](icalcomponent* source) {
        icalcomponent* item = icalcomponent_new_clone(source);
        icalcomponent_add_component(frame->calendar, item);
        frame->itemChanged();
        ICalHandle occurrence(new ICalRecord(frame, item, ICalRecord::Kind::Event));
        occurrence->m_occurrence = true;
        occurrence->path = record.path;
        occurrence->calendarUid = record.calendarUid;
        return occurrence;
    };

    QList<ICalHandle> found;
    for (const icaltimetype& t : std::as_const(times)) {
        if (found.size() >= MaxOccurrences)
            break;
        ICalHandle occurrence = cut(master);
        icalcomponent* item = occurrence->m_item;
        for (icalproperty_kind kind : {ICAL_RRULE_PROPERTY,
                                       ICAL_RDATE_PROPERTY,
                                       ICAL_EXDATE_PROPERTY,
                                       ICAL_EXRULE_PROPERTY,
                                       ICAL_RECURRENCEID_PROPERTY})
            removeAll(item, kind);
        icalproperty* dtstart = icalcomponent_get_first_property(item, ICAL_DTSTART_PROPERTY);
        icalproperty* id = icalproperty_new_clone(dtstart);
        setTime(dtstart, t);
        if (icalproperty* dtend = icalcomponent_get_first_property(item, ICAL_DTEND_PROPERTY))
            setTime(dtend, icaltime_add(t, length));
        // RECURRENCE-ID takes DTSTART's value and parameters (TZID, VALUE=DATE) as they are.
        icalproperty* recurrenceId = icalproperty_new(ICAL_RECURRENCEID_PROPERTY);
        for (icalparameter* param = icalproperty_get_first_parameter(id, ICAL_ANY_PARAMETER); param;
             param = icalproperty_get_next_parameter(id, ICAL_ANY_PARAMETER))
            icalproperty_add_parameter(recurrenceId, icalparameter_new_clone(param));
        icalproperty_free(id);
        setTime(recurrenceId, t);
        icalcomponent_add_property(item, recurrenceId);
        if (touches(*occurrence, start, end))
            found << occurrence;
    }
    for (icalcomponent* change : moved) {
        if (found.size() >= MaxOccurrences)
            break;
        ICalHandle occurrence = cut(change);
        if (touches(*occurrence, start, end))
            found << occurrence;
    }
    return found;
}

ICalHandle ICalSeries::occurrence(const ICalRecord& record, const QDateTime& recurrenceId)
{
    if (!recurrenceId.isValid())
        return nullptr;
    // A moved occurrence may lie anywhere; an unmoved one starts at its RECURRENCE-ID.
    for (const ICalHandle& candidate : occurrences(record, recurrenceId, recurrenceId))
        if (candidate->recurrenceId() == recurrenceId)
            return candidate;
    for (const ICalHandle& candidate : occurrences(record, QDateTime(), QDateTime()))
        if (candidate->recurrenceId() == recurrenceId)
            return candidate;
    return nullptr;
}
