#include "platform/ICalRecord.h"

#include "platform/FileReader.h"
#include "platform/FileStamp.h"
#include "platform/ICalFileText.h"

#include <QCryptographicHash>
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

ICalRecord::Reading::Reading(icalcomponent* calendar, const QByteArray& text)
    : calendar(calendar)
    , text(text)
{}

ICalRecord::Reading::~Reading()
{
    icalcomponent_free(calendar);
}

void ICalRecord::Reading::itemChanged()
{
    changed = true;
    m_byUid.reset();
}

ICalRecord::ICalRecord(std::shared_ptr<Reading> reading, icalcomponent* item, Kind kind)
    : m_reading(std::move(reading))
    , m_item(item)
    , m_kind(kind)
{}

ICalRecord::~ICalRecord()
{
    if (m_original)
        icalcomponent_free(m_original);
}

icalcomponent* ICalRecord::calendar() const
{
    return m_reading->calendar;
}

void ICalRecord::changing()
{
    if (!m_original && !m_reading->text.isEmpty())
        m_original = icalcomponent_new_clone(m_item);
    m_reading->itemChanged();
}

icalcomponent* ICalRecord::asRead() const
{
    return m_original ? m_original : m_item;
}

std::shared_ptr<ICalRecord> ICalRecord::create(Kind kind, const QString& calendarUid)
{
    icalcomponent* calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_property(calendar, icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar, icalproperty_new_prodid("-//Quillory//Quillory//EN"));
    icalcomponent* item = icalcomponent_new(kind == Kind::Event ? ICAL_VEVENT_COMPONENT : ICAL_VTODO_COMPONENT);
    icalcomponent_add_component(calendar, item);
    std::shared_ptr<ICalRecord> record(new ICalRecord(std::make_shared<Reading>(calendar, QByteArray()), item, kind));
    record->setText(Text::Uid, QUuid::createUuid().toString(QUuid::WithoutBraces));
    record->calendarUid = calendarUid;
    return record;
}

std::shared_ptr<ICalRecord> ICalRecord::parse(const QByteArray& text, const QString& path, const QString& calendarUid)
{
    // The first event, else the first task.
    const QList<std::shared_ptr<ICalRecord>> all = parseAll(text, path, calendarUid);
    for (const Kind kind : {Kind::Event, Kind::Task})
        for (const std::shared_ptr<ICalRecord>& record : all)
            if (record->kind() == kind)
                return record;
    return nullptr;
}

std::shared_ptr<ICalRecord> ICalRecord::readFile(const QString& path, const QString& calendarUid)
{
    QByteArray text;
    if (readFileText(path, &text) != FileRead::Read)
        return nullptr;
    return parse(text, path, calendarUid);
}

ICalRecord::FileRead
ICalRecord::readFileText(const QString& path, QByteArray* text, FileStamp* stamp, QString* notRead, qint64 maxSize)
{
    return FileReader::read(path, maxSize, text, notRead, stamp);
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

// Where a description of what libical read goes: kept whole, or only as a digest, for a file's
// worth of components.
class Description
{
public:
    explicit Description(bool digestOnly = false)
        : m_digest(digestOnly ? std::make_optional<QCryptographicHash>(QCryptographicHash::Sha256) : std::nullopt)
    {}
    void add(QByteArrayView bytes) { m_digest ? m_digest->addData(bytes) : void(m_text.append(bytes)); }
    QByteArray result() const { return m_digest ? m_digest->result() : m_text; }

private:
    std::optional<QCryptographicHash> m_digest;
    QByteArray m_text;
};

// All that libical read of a component: its kind, its properties and its components in turn,
// less the components left out. Unlike the text libical writes, it keeps the components of kinds
// libical does not know.
void describe(icalcomponent* c, Description& out, const QList<icalcomponent*>& leftOut = {})
{
    const char* kind = icalcomponent_kind_to_string(icalcomponent_isa(c));
    out.add("BEGIN:");
    out.add(kind ? kind : "?");
    out.add("\n");
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY)) {
        char* text = icalproperty_as_ical_string_r(p);
        out.add(text);
        icalmemory_free_buffer(text);
    }
    // Gathered first: describing a component walks its own lists, not its parent's.
    QList<icalcomponent*> inner;
    for (icalcomponent* i = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); i;
         i = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
        if (!leftOut.contains(i))
            inner << i;
    for (icalcomponent* i : std::as_const(inner))
        describe(i, out);
    out.add("END\n");
}

QByteArray description(icalcomponent* c)
{
    Description out;
    describe(c, out);
    return out.result();
}

// What libical read of a calendar less some of its components, as a digest.
QByteArray readingDigest(icalcomponent* calendar, const QList<icalcomponent*>& leftOut = {})
{
    Description out(true);
    describe(calendar, out, leftOut);
    return out.result();
}

// Whether anything but time zones is in the calendar, less the components left out.
bool holdsMoreThanZones(icalcomponent* calendar, const QList<icalcomponent*>& leftOut = {})
{
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT))
        if (icalcomponent_isa(c) != ICAL_VTIMEZONE_COMPONENT && !leftOut.contains(c))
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

const QList<icalcomponent*>& ICalRecord::Reading::withUid(const QByteArray& uid)
{
    if (!m_byUid) {
        m_byUid.emplace();
        for (icalcomponent* item : eventsAndTasks(calendar))
            (*m_byUid)[uidOf(item)] << item;
    }
    static const QList<icalcomponent*> none;
    const auto found = m_byUid->constFind(uid);
    return found == m_byUid->cend() ? none : *found;
}

QList<icalcomponent*> ICalRecord::itemsWithMyUid() const
{
    return m_reading->withUid(uidOf(m_item));
}

QList<std::shared_ptr<ICalRecord>> ICalRecord::parseAll(const QByteArray& text,
                                                        const QString& path,
                                                        const QString& calendarUid,
                                                        QString* notRead)
{
    QList<std::shared_ptr<ICalRecord>> records;
    icalcomponent* root = parsed(text);
    const icalcomponent_kind rootKind = root ? icalcomponent_isa(root) : ICAL_NO_COMPONENT;
    icalcomponent* calendar = asCalendar(root);
    if (!calendar) {
        // Two calendars one after the other, or a stray component beside the calendar, come back
        // as a root holding several: what a calendar program shows of such a file, nobody knows.
        if (notRead && !text.trimmed().isEmpty())
            *notRead = rootKind == ICAL_XROOT_COMPONENT ? QStringLiteral("it is read as more than one calendar")
                                                        : QStringLiteral("it holds no calendar");
        return records;
    }
    // One reading for all: the file's time zones are held once, however many events use them.
    const auto reading = std::make_shared<Reading>(calendar, text);
    for (icalcomponent* item : eventsAndTasks(calendar)) {
        const Kind kind = icalcomponent_isa(item) == ICAL_VEVENT_COMPONENT ? Kind::Event : Kind::Task;
        std::shared_ptr<ICalRecord> record(new ICalRecord(reading, item, kind));
        record->path = path;
        record->calendarUid = calendarUid;
        records << record;
    }
    return records;
}

QList<std::shared_ptr<ICalRecord>> ICalRecord::readFileAll(const QString& path,
                                                           const QString& calendarUid,
                                                           QString* notRead)
{
    // A file gone since the folder was listed holds nothing, and nothing is said of it.
    QByteArray text;
    if (readFileText(path, &text, nullptr, notRead) != FileRead::Read)
        return {};
    return parseAll(text, path, calendarUid, notRead);
}

icalcomponent* ICalRecord::sameItemIn(icalcomponent* calendar, icalcomponent* like) const
{
    const QString uid = text(Text::Uid);
    const QDateTime id = recurrenceId();
    const icalcomponent_kind kind = m_kind == Kind::Event ? ICAL_VEVENT_COMPONENT : ICAL_VTODO_COMPONENT;
    icalcomponent* first = nullptr;
    QByteArray wanted; // what the item was read as, worked out once a candidate needs it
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
        if (itsId != id)
            continue;
        // Another program's copy of the item, edited there, has the same UID: only the component
        // read as this item is this item.
        if (wanted.isEmpty())
            wanted = description(like ? like : asRead());
        if (description(c) == wanted)
            return c;
        if (!first)
            first = c;
    }
    return first;
}

namespace {

// The events and tasks of a file by the UID their text gives, to find an item's candidates among
// thousands at once.
class ItemsByUid
{
public:
    explicit ItemsByUid(const ICalFileText& file)
    {
        for (qsizetype i = 0; i < file.components().size(); ++i) {
            const ICalFileText::Component& c = file.components().at(i);
            if (c.kind != "VEVENT" && c.kind != "VTODO")
                continue;
            const QByteArray uid = file.value(c, "UID").value_or(QByteArray()).trimmed();
            if (uid.contains('\\'))
                m_escaped << i;
            else
                m_plain[c.kind + ' ' + uid] << i;
        }
    }

    // The components that may be the item, in the file's order: of its kind, with its UID written
    // plainly, or with a UID of escapes, which is left to libical to read.
    QList<qsizetype> candidates(ICalRecord::Kind kind, const QString& uid) const
    {
        const QByteArray key = (kind == ICalRecord::Kind::Event ? "VEVENT " : "VTODO ") + uid.toUtf8().trimmed();
        QList<qsizetype> found = m_plain.value(key) + m_escaped;
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    QHash<QByteArray, QList<qsizetype>> m_plain;
    QList<qsizetype> m_escaped;
};

// The time zones of a file, as its text has them.
QByteArray zonesText(const ICalFileText& file)
{
    QByteArray zones;
    for (const ICalFileText::Component& c : file.components())
        if (c.kind == "VTIMEZONE")
            zones += file.textOf(c);
    return zones;
}

// A component's text alone in a calendar with the time zones it may use.
QByteArray aloneInCalendar(const QByteArray& zones, const QByteArray& componentText)
{
    QByteArray alone = "BEGIN:VCALENDAR\r\n" + zones + componentText;
    alone += alone.endsWith('\n') || alone.endsWith('\r') ? "END:VCALENDAR\r\n" : "\r\nEND:VCALENDAR\r\n";
    return alone;
}

// Where a file's events and tasks are among its components, in the file's order: as libical
// reads the same text, one for one with the events and tasks of its calendar.
QList<qsizetype> itemIndexes(const ICalFileText& file)
{
    QList<qsizetype> items;
    for (qsizetype i = 0; i < file.components().size(); ++i)
        if (file.components().at(i).kind == "VEVENT" || file.components().at(i).kind == "VTODO")
            items << i;
    return items;
}

} // namespace

QList<QByteArray>
ICalRecord::linesAsRead(const QList<const ICalRecord*>& items, const QByteArray& fileText, const ICalFileText& file)
{
    QList<QByteArray> lines(items.size());
    QList<const Reading*> done;
    for (qsizetype n = 0; n < items.size(); ++n) {
        const Reading* reading = items.at(n)->m_reading.get();
        if (reading->text.isEmpty()) {
            const std::optional<ICalFileText> own = ICalFileText::read(textOf(items.at(n)->asRead()));
            if (own && own->components().size() == 1)
                lines[n] = own->linesOf(own->components().first());
            continue;
        }
        if (done.contains(reading))
            continue;
        done << reading;
        // The items of one reading together: their places among its events and tasks are the
        // places of their components among those of its text.
        const bool ofFileText = reading->text == fileText;
        const std::optional<ICalFileText> readingText = ofFileText ? std::nullopt : ICalFileText::read(reading->text);
        const ICalFileText* read = ofFileText ? &file : readingText ? &*readingText : nullptr;
        if (!read)
            continue;
        const QList<qsizetype> components = itemIndexes(*read);
        const QList<icalcomponent*> parsedItems = eventsAndTasks(reading->calendar);
        if (components.size() != parsedItems.size())
            continue;
        QHash<icalcomponent*, qsizetype> places;
        for (qsizetype i = 0; i < parsedItems.size(); ++i)
            places.insert(parsedItems.at(i), components.at(i));
        for (qsizetype i = n; i < items.size(); ++i) {
            const auto place = places.constFind(items.at(i)->m_item);
            if (items.at(i)->m_reading.get() != reading || place == places.cend())
                continue;
            const ICalFileText::Component& c = read->components().at(*place);
            if (c.kind == (items.at(i)->m_kind == Kind::Event ? "VEVENT" : "VTODO"))
                lines[i] = read->linesOf(c);
        }
    }
    return lines;
}

qsizetype ICalRecord::indexIn(const ICalFileText& file, const QByteArray& fileText) const
{
    return indexAmong(file,
                      ItemsByUid(file).candidates(m_kind, text(Text::Uid)),
                      zonesText(file),
                      linesAsRead({this}, fileText, file).first(),
                      {});
}

qsizetype ICalRecord::indexAmong(const ICalFileText& file,
                                 const QList<qsizetype>& candidates,
                                 const QByteArray& zones,
                                 const QByteArray& lines,
                                 const QList<qsizetype>& taken,
                                 bool* exact) const
{
    if (exact)
        *exact = false;
    // Told from another program's copy by its text as read: libical writes a copy that differs
    // only in a control character, say, just as it writes this one.
    if (!lines.isEmpty()) {
        for (const qsizetype i : candidates) {
            if (!taken.contains(i) && file.linesOf(file.components().at(i)) == lines) {
                if (exact)
                    *exact = true;
                return i;
            }
        }
    }
    for (const qsizetype i : candidates) {
        if (taken.contains(i))
            continue;
        // Each candidate read alone, as libical reads escapes, parameters and time zones.
        icalcomponent* calendar = asCalendar(parsed(aloneInCalendar(zones, file.textOf(file.components().at(i)))));
        const bool same = calendar && sameItemIn(calendar);
        if (calendar)
            icalcomponent_free(calendar);
        if (same)
            return i;
    }
    return -1;
}

icalcomponent* ICalRecord::parsedWithout(const QByteArray& text, bool mayBeMissing, icalcomponent* like) const
{
    icalcomponent* calendar = asCalendar(parsed(text));
    if (!calendar)
        return nullptr;
    if (icalcomponent* mine = sameItemIn(calendar, like)) {
        icalcomponent_remove_component(calendar, mine);
        icalcomponent_free(mine);
    } else if (!mayBeMissing) {
        icalcomponent_free(calendar);
        return nullptr;
    }
    return calendar;
}

std::optional<ICalRecord::Cut> ICalRecord::cutOut(const QByteArray& fileText,
                                                  const QList<std::shared_ptr<ICalRecord>>& items)
{
    const std::optional<ICalFileText> file = ICalFileText::read(fileText);
    if (!file || items.isEmpty())
        return std::nullopt;

    // Where each item's lines are, found as it was read: no other component goes in its place.
    const ItemsByUid byUid(*file);
    const QByteArray zones = zonesText(*file);
    QList<const ICalRecord*> records;
    for (const std::shared_ptr<ICalRecord>& item : items)
        records << item.get();
    const QList<QByteArray> lines = linesAsRead(records, fileText, *file);
    Cut cut;
    QList<qsizetype> at;
    for (qsizetype n = 0; n < items.size(); ++n) {
        const ICalRecord& item = *items.at(n);
        bool exact = false;
        const qsizetype index =
            item.indexAmong(*file, byUid.candidates(item.m_kind, item.text(Text::Uid)), zones, lines.at(n), at, &exact);
        if (index < 0)
            continue; // nothing of it is left: another program took it out first
        if (!exact)
            return std::nullopt; // another program's version of it stands there now, and stays
        at << index;
        cut.itemsAlone << aloneInCalendar(zones, file->textOf(file->components().at(index)));
    }
    if (at.isEmpty())
        return cut;
    QList<ICalFileText::Component> components;
    bool left = false;
    for (qsizetype i = 0; i < file->components().size(); ++i) {
        if (at.contains(i))
            components << file->components().at(i);
        else if (file->components().at(i).kind != "VTIMEZONE")
            left = true;
    }

    // What libical read of the file, less the items: from the reading they share when it is of
    // this very text and nothing in it has changed since; else from a reading of the text. The
    // items are in it where their components are in the text.
    const std::shared_ptr<Reading> shared = items.first()->m_reading;
    bool useShared = !shared->changed && shared->text == fileText;
    for (const std::shared_ptr<ICalRecord>& item : items)
        useShared = useShared && item->m_reading == shared;
    icalcomponent* calendar = useShared ? shared->calendar : asCalendar(parsed(fileText));
    if (!calendar)
        return std::nullopt;
    const QList<qsizetype> fileItems = itemIndexes(*file);
    const QList<icalcomponent*> parsedItems = eventsAndTasks(calendar);
    QList<icalcomponent*> leftOut;
    if (parsedItems.size() == fileItems.size())
        for (const qsizetype index : std::as_const(at))
            leftOut << parsedItems.at(fileItems.indexOf(index));
    std::optional<Cut> planned;
    // The cutter and libical must agree on what is left: the same components, or none but
    // time zones where the file is to go.
    if (leftOut.size() == at.size() && holdsMoreThanZones(calendar, leftOut) == left) {
        cut.rest = file->without(components);
        cut.othersLeft = left;
        cut.expectedReading = left ? readingDigest(calendar, leftOut) : QByteArray();
        planned = std::move(cut);
    }
    if (!useShared)
        icalcomponent_free(calendar);
    return planned;
}

bool ICalRecord::readsAsPlanned(const Cut& cut)
{
    if (!cut.othersLeft)
        return true;
    icalcomponent* now = asCalendar(parsed(cut.rest));
    const bool same = now && readingDigest(now) == cut.expectedReading;
    if (now)
        icalcomponent_free(now);
    return same;
}

std::optional<QByteArray> ICalRecord::textReplacing(const QByteArray& fileText) const
{
    const std::optional<ICalFileText> file = ICalFileText::read(fileText);
    if (!file)
        return std::nullopt;
    const QByteArray mine = textOf(m_item);
    const qsizetype at = indexIn(*file, fileText);
    const std::optional<QByteArray> text =
        at < 0 ? file->adding(mine) : file->replacing(file->components().at(at), mine);
    if (!text)
        return std::nullopt;
    // The file's other components as libical reads them, before and after: the item as it was
    // read taken out of the one, as it is written out of the other.
    icalcomponent* before = parsedWithout(fileText, at < 0);
    icalcomponent* after = parsedWithout(*text, false, m_item);
    const bool same = before && after && description(before) == description(after);
    for (icalcomponent* c : {before, after})
        if (c)
            icalcomponent_free(c);
    return same ? text : std::nullopt;
}

QByteArray ICalRecord::serialize() const
{
    // The file's calendar properties and time zones, and of its items those of this UID (a
    // repeating event and its moved days); an occurrence alone.
    icalcomponent* copy = frameOf(calendar(), zonesOf(calendar()));
    for (icalcomponent* same : m_occurrence ? QList<icalcomponent*>{m_item} : itemsWithMyUid())
        icalcomponent_add_component(copy, icalcomponent_new_clone(same));
    const QByteArray bytes = textOf(copy);
    icalcomponent_free(copy);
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
    changing();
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
    changing();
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
    changing();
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
    changing();
    removeAll(m_item, ICAL_PRIORITY_PROPERTY);
    icalcomponent_add_property(m_item, icalproperty_new_priority(int(std::clamp<qint64>(priority, 0, 9))));
}

void ICalRecord::touch(const QDateTime& now)
{
    changing();
    removeAll(m_item, ICAL_DTSTAMP_PROPERTY);
    removeAll(m_item, ICAL_LASTMODIFIED_PROPERTY);
    icalcomponent_add_property(m_item, icalproperty_new_dtstamp(utcValue(now)));
    icalcomponent_add_property(m_item, icalproperty_new_lastmodified(utcValue(now)));
}
