#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

typedef struct icalcomponent_impl icalcomponent;

// One calendar file in memory: a VCALENDAR holding one event or task, the file it was read from and
// the calendar folder it belongs to. It is the local calendar store's record: calendar objects
// hand it around by shared pointer, and every read or write of an item's data goes through it.
class ICalRecord
{
public:
    enum class Kind
    {
        Event,
        Task
    };
    enum class Text
    {
        Uid,
        Title,
        Notes,
        Location,
        Url
    };
    enum class Date
    {
        Start,
        End,
        Due,
        Completed,
        Modified
    };

    ~ICalRecord();
    ICalRecord(const ICalRecord&) = delete;
    ICalRecord& operator=(const ICalRecord&) = delete;

    // A new, unsaved item with a fresh UID, belonging to calendarUid.
    static std::shared_ptr<ICalRecord> create(Kind kind, const QString& calendarUid);
    // The item of an iCalendar text, or nullptr when the text holds no event or task.
    static std::shared_ptr<ICalRecord> parse(const QByteArray& text, const QString& path, const QString& calendarUid);
    static std::shared_ptr<ICalRecord> readFile(const QString& path, const QString& calendarUid);

    Kind kind() const { return m_kind; }
    QByteArray serialize() const;

    QString text(Text which) const;
    // The empty text removes the property.
    void setText(Text which, const QString& value);

    // Dates read back as the program thinks of them: an all-day value is the local midnight of its
    // day, and an all-day end is the last day of the event (the file keeps the day after it).
    QDateTime date(Date which) const;
    void setDate(Date which, const QDateTime& value);
    bool isAllDay() const;
    // Turns the start and end into day values (or back into times), keeping their days.
    void setAllDay(bool allDay);
    QDateTime recurrenceId() const;
    qint64 priority() const;
    void setPriority(qint64 priority);
    // Stamps DTSTAMP and LAST-MODIFIED with now, before a save.
    void touch(const QDateTime& now);

    // One occurrence of a repeating event, cut out of its series: it can be read, but saving or
    // removing it would rewrite the whole series' file with this one occurrence.
    bool isOccurrence() const { return m_occurrence; }

    QString path;        // the file it was read from or last saved to; empty before the first save
    QString calendarUid; // the name of the calendar folder it belongs to (where the next save puts it)

private:
    friend class ICalSeries;
    ICalRecord(icalcomponent* calendar, icalcomponent* item, Kind kind);

    icalcomponent* m_calendar;
    icalcomponent* m_item; // inside m_calendar
    Kind m_kind;
    bool m_occurrence = false;
};

using ICalHandle = std::shared_ptr<ICalRecord>;
