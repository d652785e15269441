#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

typedef struct icalcomponent_impl icalcomponent;
class ICalFileText;

// One item of a calendar file in memory: the file's VCALENDAR with the event or task it stands for,
// the file it was read from and the calendar folder it belongs to. A file written by another
// program may hold several items; each is a record of its own. It is the local calendar store's record: calendar objects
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
    // Every event and task of an iCalendar text or file, in the file's order; each record keeps its
    // own copy of the whole calendar, time zones and other items included.
    static QList<std::shared_ptr<ICalRecord>> parseAll(const QByteArray& text,
                                                       const QString& path,
                                                       const QString& calendarUid);
    // A file that cannot be opened, or is larger than MaxFileSize, gives none; *notRead then says why.
    static QList<std::shared_ptr<ICalRecord>> readFileAll(const QString& path,
                                                          const QString& calendarUid,
                                                          QString* notRead = nullptr);
    // The largest calendar file read: far more than a calendar of many years exported by another
    // program holds, and still far less than the memory its reading takes.
    static constexpr qint64 MaxFileSize = qint64(128) << 20;

    // The text of a calendar file with this item's lines cut out (matched by kind, UID and
    // recurrence id), every other byte as it was; nullopt when the text holds no such item.
    // *othersLeft tells whether any other component is left beside it (an event, a to-do, an
    // availability, one of another program's own kinds); the calendar around it and time zones
    // alone do not count.
    std::optional<QByteArray> textWithout(const QByteArray& fileText, bool* othersLeft) const;
    // The text of a calendar file with this item written in place of its older version (or added
    // last when the file no longer holds it), every other byte as it is now; nullopt when the text
    // is not one calendar.
    // Both are nullopt too when libical, which reads the file for every later use, would not read
    // the changed text as the old one with only this item changed: a file the cutter here and
    // libical read differently is left as it is.
    std::optional<QByteArray> textReplacing(const QByteArray& fileText) const;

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
    // This item's component in another parse of its file (same kind, UID and recurrence id).
    icalcomponent* sameItemIn(icalcomponent* calendar) const;
    // The time zones of a calendar.
    static QList<icalcomponent*> zonesOf(icalcomponent* calendar);
    // A new calendar with copies of calendar's properties and of the zones, and no items.
    static icalcomponent* frameOf(icalcomponent* calendar, const QList<icalcomponent*>& zones);
    // The index of this item among a file's components; -1 when the file does not hold it.
    qsizetype indexIn(const ICalFileText& file) const;
    // The calendar of a text as libical reads it, with this item taken out; nullptr when the text
    // holds no calendar or (unless it may be missing) not this item. The caller frees it.
    icalcomponent* parsedWithout(const QByteArray& text, bool mayBeMissing = false) const;

    icalcomponent* m_calendar;
    icalcomponent* m_item; // inside m_calendar
    Kind m_kind;
    bool m_occurrence = false;
};

using ICalHandle = std::shared_ptr<ICalRecord>;
