#include "platform/ICalRecord.h"

#include "platform/ICalFileText.h"

#include <QFile>
#include <QHash>
#include <QUrl>
#include <QUuid>

#include <libical/ical.h>

#include <algorithm>

namespace {

// libical reads a file whose lines all end alike, but not one that mixes CR alone with LF.
icalcomponent* parsed(const QByteArray& text)
{
    return icalparser_parse_string(ICalFileText::withCrLf(text).constData());
}

icalproperty_kind textProperty(ICalRecord::Text which)
{
    switch (which) {
    case ICalRecord::Text::Uid:
        return ICAL_UID_PROPERTY;
    case ICalRecord::Text::Title:
        return ICAL_SUMMARY_PROPERTY;
    case ICalRecord::Text::Notes:
        return ICAL_DESCRIPTION_PROPERTY;
    case ICalRecord::Text::Location:
        return ICAL_LOCATION_PROPERTY;
    case ICalRecord::Text::Url:
        return ICAL_URL_PROPERTY;
    }
    return ICAL_NO_PROPERTY;
}

icalproperty_kind dateProperty(ICalRecord::Date which)
{
    switch (which) {
    case ICalRecord::Date::Start:
        return ICAL_DTSTART_PROPERTY;
    case ICalRecord::Date::End:
        return ICAL_DTEND_PROPERTY;
    case ICalRecord::Date::Due:
        return ICAL_DUE_PROPERTY;
    case ICalRecord::Date::Completed:
        return ICAL_COMPLETED_PROPERTY;
    case ICalRecord::Date::Modified:
        return ICAL_LASTMODIFIED_PROPERTY;
    }
    return ICAL_NO_PROPERTY;
}

void removeAll(icalcomponent* item, icalproperty_kind kind)
{
    while (icalproperty* p = icalcomponent_get_first_property(item, kind)) {
        icalcomponent_remove_property(item, p);
        icalproperty_free(p);
    }
}

QDateTime toDateTime(icaltimetype t)
{
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
        return QDateTime();
    const QDate day(t.year, t.month, t.day);
    if (t.is_date)
        return QDateTime(day, QTime(0, 0), Qt::LocalTime);
    if (!t.zone && !icaltime_is_utc(t))
        return QDateTime(day, QTime(t.hour, t.minute, t.second), Qt::LocalTime); // floating time
    const icaltimezone* zone = t.zone ? t.zone : icaltimezone_get_utc_timezone();
    return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, zone), Qt::UTC);
}

icaltimetype dayValue(const QDate& day)
{
    icaltimetype t = icaltime_null_date();
    t.year = day.year();
    t.month = day.month();
    t.day = day.day();
    return t;
}

icaltimetype utcValue(const QDateTime& value)
{
    return icaltime_from_timet_with_zone(time_t(value.toSecsSinceEpoch()), 0, icaltimezone_get_utc_timezone());
}

icalproperty* newDateProperty(icalproperty_kind kind, icaltimetype t)
{
    icalproperty* p = icalproperty_new(kind);
    icalproperty_set_value(p, t.is_date ? icalvalue_new_date(t) : icalvalue_new_datetime(t));
    return p;
}

} // namespace

ICalRecord::ICalRecord(icalcomponent* calendar, icalcomponent* item, Kind kind)
    : m_calendar(calendar)
    , m_item(item)
    , m_kind(kind)
{}

ICalRecord::~ICalRecord()
{
    icalcomponent_free(m_calendar);
}

std::shared_ptr<ICalRecord> ICalRecord::create(Kind kind, const QString& calendarUid)
{
    icalcomponent* calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_property(calendar, icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar, icalproperty_new_prodid("-//Quillory//Quillory//EN"));
    icalcomponent* item = icalcomponent_new(kind == Kind::Event ? ICAL_VEVENT_COMPONENT : ICAL_VTODO_COMPONENT);
    icalcomponent_add_component(calendar, item);
    std::shared_ptr<ICalRecord> record(new ICalRecord(calendar, item, kind));
    record->setText(Text::Uid, QUuid::createUuid().toString(QUuid::WithoutBraces));
    record->calendarUid = calendarUid;
    return record;
}

std::shared_ptr<ICalRecord> ICalRecord::parse(const QByteArray& text, const QString& path, const QString& calendarUid)
{
    icalcomponent* root = parsed(text);
    if (!root)
        return nullptr;
    icalcomponent* calendar = root;
    if (icalcomponent_isa(root) == ICAL_VEVENT_COMPONENT || icalcomponent_isa(root) == ICAL_VTODO_COMPONENT) {
        calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
        icalcomponent_add_component(calendar, root);
    } else if (icalcomponent_isa(root) != ICAL_VCALENDAR_COMPONENT) {
        icalcomponent_free(root);
        return nullptr;
    }
    Kind kind = Kind::Event;
    icalcomponent* item = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
    if (!item) {
        kind = Kind::Task;
        item = icalcomponent_get_first_component(calendar, ICAL_VTODO_COMPONENT);
    }
    if (!item) {
        icalcomponent_free(calendar);
        return nullptr;
    }
    std::shared_ptr<ICalRecord> record(new ICalRecord(calendar, item, kind));
    record->path = path;
    record->calendarUid = calendarUid;
    return record;
}

std::shared_ptr<ICalRecord> ICalRecord::readFile(const QString& path, const QString& calendarUid)
{
    QFile file(path);
    if (file.size() > MaxFileSize || !file.open(QIODevice::ReadOnly))
        return nullptr;
    return parse(file.readAll(), path, calendarUid);
}

namespace {

// The calendar of a parsed text: a bare event or task gets one around it; nullptr for anything else.
icalcomponent* asCalendar(icalcomponent* root)
{
    if (!root)
        return nullptr;
    const icalcomponent_kind kind = icalcomponent_isa(root);
    if (kind == ICAL_VEVENT_COMPONENT || kind == ICAL_VTODO_COMPONENT) {
        icalcomponent* calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
        icalcomponent_add_component(calendar, root);
        return calendar;
    }
    if (kind != ICAL_VCALENDAR_COMPONENT) {
        icalcomponent_free(root);
        return nullptr;
    }
    return root;
}

QList<icalcomponent*> eventsAndTasks(icalcomponent* calendar)
{
    QList<icalcomponent*> items;
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if (kind == ICAL_VEVENT_COMPONENT || kind == ICAL_VTODO_COMPONENT)
            items << c;
    }
    return items;
}

QByteArray textOf(icalcomponent* c)
{
    char* text = icalcomponent_as_ical_string_r(c);
    const QByteArray bytes(text);
    icalmemory_free_buffer(text);
    return bytes;
}

// All that libical read of a component: its kind, its properties and its components in turn.
// Unlike the text libical writes, it keeps the components of kinds libical does not know.
void describe(icalcomponent* c, QByteArray& out)
{
    const char* kind = icalcomponent_kind_to_string(icalcomponent_isa(c));
    out += "BEGIN:" + QByteArray(kind ? kind : "?") + '\n';
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY)) {
        char* text = icalproperty_as_ical_string_r(p);
        out += text;
        icalmemory_free_buffer(text);
    }
    for (icalcomponent* inner = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); inner;
         inner = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
        describe(inner, out);
    out += "END\n";
}

QByteArray description(icalcomponent* c)
{
    QByteArray out;
    describe(c, out);
    return out;
}

// Whether anything but time zones is in the calendar.
bool holdsMoreThanZones(icalcomponent* calendar)
{
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT))
        if (icalcomponent_isa(c) != ICAL_VTIMEZONE_COMPONENT)
            return true;
    return false;
}

QByteArray uidOf(icalcomponent* item)
{
    const char* uid = icalcomponent_get_uid(item);
    return uid ? QByteArray(uid) : QByteArray();
}

} // namespace

QList<icalcomponent*> ICalRecord::zonesOf(icalcomponent* calendar)
{
    QList<icalcomponent*> zones;
    for (icalcomponent* zone = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT); zone;
         zone = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT))
        zones << zone;
    return zones;
}

icalcomponent* ICalRecord::frameOf(icalcomponent* calendar, const QList<icalcomponent*>& zones)
{
    icalcomponent* frame = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    for (icalproperty* p = icalcomponent_get_first_property(calendar, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(calendar, ICAL_ANY_PROPERTY))
        icalcomponent_add_property(frame, icalproperty_new_clone(p));
    for (icalcomponent* zone : zones)
        icalcomponent_add_component(frame, icalcomponent_new_clone(zone));
    return frame;
}

QList<std::shared_ptr<ICalRecord>> ICalRecord::parseAll(const QByteArray& text,
                                                        const QString& path,
                                                        const QString& calendarUid)
{
    QList<std::shared_ptr<ICalRecord>> records;
    icalcomponent* calendar = asCalendar(parsed(text));
    if (!calendar)
        return records;
    const QList<icalcomponent*> items = eventsAndTasks(calendar);
    const QList<icalcomponent*> zones = zonesOf(calendar);
    QHash<QByteArray, QList<icalcomponent*>> byUid;
    for (icalcomponent* item : items)
        byUid[uidOf(item)] << item;
    for (icalcomponent* item : items) {
        // A record's own calendar: the file's calendar properties and time zones, and of its items
        // only those of its UID (a repeating event and its moved days), each a copy. The file's
        // other items stay out: a large file holds them by the thousand.
        icalcomponent* copy = frameOf(calendar, zones);
        icalcomponent* copied = nullptr;
        for (icalcomponent* same : byUid.value(uidOf(item))) {
            icalcomponent* clone = icalcomponent_new_clone(same);
            icalcomponent_add_component(copy, clone);
            if (same == item)
                copied = clone;
        }
        const Kind kind = icalcomponent_isa(item) == ICAL_VEVENT_COMPONENT ? Kind::Event : Kind::Task;
        std::shared_ptr<ICalRecord> record(new ICalRecord(copy, copied, kind));
        record->path = path;
        record->calendarUid = calendarUid;
        records << record;
    }
    icalcomponent_free(calendar);
    return records;
}

QList<std::shared_ptr<ICalRecord>> ICalRecord::readFileAll(const QString& path,
                                                           const QString& calendarUid,
                                                           QString* notRead)
{
    QFile file(path);
    if (file.size() > MaxFileSize) {
        if (notRead)
            *notRead = QStringLiteral("it is larger than %1 MB").arg(MaxFileSize >> 20);
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (notRead)
            *notRead = file.errorString();
        return {};
    }
    return parseAll(file.readAll(), path, calendarUid);
}

icalcomponent* ICalRecord::sameItemIn(icalcomponent* calendar) const
{
    const QString uid = text(Text::Uid);
    const QDateTime id = recurrenceId();
    const icalcomponent_kind kind = m_kind == Kind::Event ? ICAL_VEVENT_COMPONENT : ICAL_VTODO_COMPONENT;
    for (icalcomponent* c : eventsAndTasks(calendar)) {
        if (icalcomponent_isa(c) != kind)
            continue;
        icalproperty* uidProperty = icalcomponent_get_first_property(c, ICAL_UID_PROPERTY);
        const char* itsUid = uidProperty ? icalproperty_get_uid(uidProperty) : nullptr;
        if (QString::fromUtf8(itsUid ? itsUid : "") != uid)
            continue;
        icalproperty* idProperty = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
        const QDateTime itsId = idProperty ? toDateTime(icalproperty_get_datetime_with_component(idProperty, c))
                                           : QDateTime();
        if (itsId == id)
            return c;
    }
    return nullptr;
}

qsizetype ICalRecord::indexIn(const ICalFileText& file) const
{
    const QByteArray kind = m_kind == Kind::Event ? "VEVENT" : "VTODO";
    const QByteArray uid = text(Text::Uid).toUtf8().trimmed();
    QByteArray zones;
    for (const ICalFileText::Component& c : file.components())
        if (c.kind == "VTIMEZONE")
            zones += file.textOf(c);
    for (qsizetype i = 0; i < file.components().size(); ++i) {
        const ICalFileText::Component& c = file.components().at(i);
        if (c.kind != kind)
            continue;
        // A UID written plainly that differs is another item; anything else is left to libical,
        // which reads escapes, parameters and time zones as it did when the item was read.
        const QByteArray itsUid = file.value(c, "UID").value_or(QByteArray()).trimmed();
        if (!itsUid.contains('\\') && itsUid != uid)
            continue;
        QByteArray alone = "BEGIN:VCALENDAR\r\n" + zones + file.textOf(c);
        alone += alone.endsWith('\n') || alone.endsWith('\r') ? "END:VCALENDAR\r\n" : "\r\nEND:VCALENDAR\r\n";
        icalcomponent* calendar = asCalendar(parsed(alone));
        const bool same = calendar && sameItemIn(calendar);
        if (calendar)
            icalcomponent_free(calendar);
        if (same)
            return i;
    }
    return -1;
}

icalcomponent* ICalRecord::parsedWithout(const QByteArray& text, bool mayBeMissing) const
{
    icalcomponent* calendar = asCalendar(parsed(text));
    if (!calendar)
        return nullptr;
    if (icalcomponent* mine = sameItemIn(calendar)) {
        icalcomponent_remove_component(calendar, mine);
        icalcomponent_free(mine);
    } else if (!mayBeMissing) {
        icalcomponent_free(calendar);
        return nullptr;
    }
    return calendar;
}

std::optional<QByteArray> ICalRecord::textWithout(const QByteArray& fileText, bool* othersLeft) const
{
    *othersLeft = false;
    const std::optional<ICalFileText> file = ICalFileText::read(fileText);
    const qsizetype at = file ? indexIn(*file) : -1;
    if (at < 0)
        return std::nullopt;
    bool left = false;
    for (qsizetype i = 0; i < file->components().size(); ++i)
        if (i != at && file->components().at(i).kind != "VTIMEZONE")
            left = true;
    const QByteArray rest = file->without(file->components().at(at));

    // What libical reads of the file less this item must be what it reads of the rest: the same
    // components left, or none but time zones where the file is to go.
    icalcomponent* expected = parsedWithout(fileText);
    bool same = expected && holdsMoreThanZones(expected) == left;
    if (same && left) {
        icalcomponent* now = asCalendar(parsed(rest));
        same = now && description(now) == description(expected);
        if (now)
            icalcomponent_free(now);
    }
    if (expected)
        icalcomponent_free(expected);
    if (!same)
        return std::nullopt;
    *othersLeft = left;
    return rest;
}

std::optional<QByteArray> ICalRecord::textReplacing(const QByteArray& fileText) const
{
    const std::optional<ICalFileText> file = ICalFileText::read(fileText);
    if (!file)
        return std::nullopt;
    const QByteArray mine = textOf(m_item);
    const qsizetype at = indexIn(*file);
    const std::optional<QByteArray> text =
        at < 0 ? file->adding(mine) : file->replacing(file->components().at(at), mine);
    if (!text)
        return std::nullopt;
    // The file's other components as libical reads them, before and after.
    icalcomponent* before = parsedWithout(fileText, at < 0);
    icalcomponent* after = parsedWithout(*text);
    const bool same = before && after && description(before) == description(after);
    for (icalcomponent* c : {before, after})
        if (c)
            icalcomponent_free(c);
    return same ? text : std::nullopt;
}

QByteArray ICalRecord::serialize() const
{
    char* text = icalcomponent_as_ical_string_r(m_calendar);
    const QByteArray bytes(text);
    icalmemory_free_buffer(text);
    return bytes;
}

QString ICalRecord::text(Text which) const
{
    icalproperty* p = icalcomponent_get_first_property(m_item, textProperty(which));
    if (!p)
        return QString();
    const char* value = nullptr;
    switch (which) {
    case Text::Uid:
        value = icalproperty_get_uid(p);
        break;
    case Text::Title:
        value = icalproperty_get_summary(p);
        break;
    case Text::Notes:
        value = icalproperty_get_description(p);
        break;
    case Text::Location:
        value = icalproperty_get_location(p);
        break;
    case Text::Url:
        value = icalproperty_get_url(p);
        break;
    }
    return value ? QString::fromUtf8(value) : QString();
}

void ICalRecord::setText(Text which, const QString& value)
{
    removeAll(m_item, textProperty(which));
    if (value.isEmpty())
        return;
    if (which == Text::Url && !QUrl(value, QUrl::StrictMode).isValid())
        return;
    const QByteArray utf8 = value.toUtf8();
    icalproperty* p = nullptr;
    switch (which) {
    case Text::Uid:
        p = icalproperty_new_uid(utf8.constData());
        break;
    case Text::Title:
        p = icalproperty_new_summary(utf8.constData());
        break;
    case Text::Notes:
        p = icalproperty_new_description(utf8.constData());
        break;
    case Text::Location:
        p = icalproperty_new_location(utf8.constData());
        break;
    case Text::Url:
        p = icalproperty_new_url(utf8.constData());
        break;
    }
    icalcomponent_add_property(m_item, p);
}

bool ICalRecord::isAllDay() const
{
    icalproperty* p = icalcomponent_get_first_property(m_item, ICAL_DTSTART_PROPERTY);
    return p && icalproperty_get_dtstart(p).is_date;
}

QDateTime ICalRecord::date(Date which) const
{
    icalproperty_kind kind = dateProperty(which);
    icalproperty* p = icalcomponent_get_first_property(m_item, kind);
    if (!p && which == Date::Modified)
        p = icalcomponent_get_first_property(m_item, ICAL_DTSTAMP_PROPERTY);
    if (!p)
        return which == Date::End && isAllDay() ? date(Date::Start) : QDateTime();
    const icaltimetype t = icalproperty_get_datetime_with_component(p, m_item);
    QDateTime value = toDateTime(t);
    // A day-valued end is exclusive in the file; the program counts the last day itself.
    if (which == Date::End && t.is_date && value.isValid()) {
        const QDateTime start = date(Date::Start);
        value = value.addDays(-1);
        if (start.isValid() && value < start)
            value = start;
    }
    return value;
}

void ICalRecord::setDate(Date which, const QDateTime& value)
{
    const icalproperty_kind kind = dateProperty(which);
    const bool asDay = (which == Date::Start || which == Date::End) && isAllDay();
    removeAll(m_item, kind);
    if (!value.isValid())
        return;
    if (asDay) {
        const QDate day = value.toLocalTime().date();
        icalcomponent_add_property(m_item, newDateProperty(kind, dayValue(which == Date::End ? day.addDays(1) : day)));
    } else {
        icalcomponent_add_property(m_item, newDateProperty(kind, utcValue(value)));
    }
}

void ICalRecord::setAllDay(bool allDay)
{
    if (allDay == isAllDay())
        return;
    const QDateTime start = date(Date::Start);
    const QDateTime end = icalcomponent_get_first_property(m_item, ICAL_DTEND_PROPERTY) ? date(Date::End) : QDateTime();
    removeAll(m_item, ICAL_DTSTART_PROPERTY);
    removeAll(m_item, ICAL_DTEND_PROPERTY);
    const auto write = [this, allDay](icalproperty_kind kind, const QDateTime& value, int dayShift) {
        if (!value.isValid())
            return;
        const QDate day = value.toLocalTime().date();
        icalcomponent_add_property(m_item,
                                   newDateProperty(kind,
                                                   allDay ? dayValue(day.addDays(dayShift))
                                                          : utcValue(QDateTime(day, QTime(0, 0), Qt::LocalTime))));
    };
    // A start is needed first: the end is read back against it.
    QDateTime startValue = start;
    if (!startValue.isValid())
        startValue = QDateTime(QDate::currentDate(), QTime(0, 0), Qt::LocalTime);
    write(ICAL_DTSTART_PROPERTY, startValue, 0);
    write(ICAL_DTEND_PROPERTY, end, allDay ? 1 : 0);
}

QDateTime ICalRecord::recurrenceId() const
{
    icalproperty* p = icalcomponent_get_first_property(m_item, ICAL_RECURRENCEID_PROPERTY);
    return p ? toDateTime(icalproperty_get_datetime_with_component(p, m_item)) : QDateTime();
}

qint64 ICalRecord::priority() const
{
    icalproperty* p = icalcomponent_get_first_property(m_item, ICAL_PRIORITY_PROPERTY);
    return p ? icalproperty_get_priority(p) : 0;
}

void ICalRecord::setPriority(qint64 priority)
{
    removeAll(m_item, ICAL_PRIORITY_PROPERTY);
    icalcomponent_add_property(m_item, icalproperty_new_priority(int(std::clamp<qint64>(priority, 0, 9))));
}

void ICalRecord::touch(const QDateTime& now)
{
    removeAll(m_item, ICAL_DTSTAMP_PROPERTY);
    removeAll(m_item, ICAL_LASTMODIFIED_PROPERTY);
    icalcomponent_add_property(m_item, icalproperty_new_dtstamp(utcValue(now)));
    icalcomponent_add_property(m_item, icalproperty_new_lastmodified(utcValue(now)));
}
