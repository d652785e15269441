#pragma once

#include "platform/FileReader.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

typedef struct icalcomponent_impl icalcomponent;
class ICalFileText;
struct FileStamp;

// One item of a calendar file in memory: its event or task, the file it was read from and the
// calendar folder it belongs to. A file written by another program may hold several items; each is
// a record of its own, and the records read from one file share that file's one reading (its time
// zones, its other items), which lives as long as any of them. It is the local calendar store's
// record: calendar objects hand it around by shared pointer, and every read or write of an item's
// data goes through it. The records of one reading are used by one thread at a time.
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
    // Every event and task of an iCalendar text or file, in the file's order, all of one reading.
    // A text that is not one calendar (two calendars one after the other, say) gives none, and
    // *notRead then says so; a blank text gives none and says nothing.
    static QList<std::shared_ptr<ICalRecord>> parseAll(const QByteArray& text,
                                                       const QString& path,
                                                       const QString& calendarUid,
                                                       QString* notRead = nullptr);
    // A file that readFileText does not read gives none; *notRead then says why.
    static QList<std::shared_ptr<ICalRecord>> readFileAll(const QString& path,
                                                          const QString& calendarUid,
                                                          QString* notRead = nullptr);
    // The largest calendar file read: far more than a calendar of many years exported by another
    // program holds, and still far less than the memory its reading takes.
    static constexpr qint64 MaxFileSize = qint64(128) << 20;

    using FileRead = FileReader::Result;
    // The bytes of a calendar file, and *stamp the file they were read from, taken before the first
    // byte, as FileReader reads any file.
    static FileRead readFileText(const QString& path,
                                 QByteArray* text,
                                 FileStamp* stamp = nullptr,
                                 QString* notRead = nullptr,
                                 qint64 maxSize = MaxFileSize);

    // The text of a calendar file with this item written in place of its older version (the one
    // it was read as, else the first of its kind, UID and recurrence id; added last when the file
    // holds none), every other byte as it is now; nullopt when the text is not one calendar.
    // It is nullopt too when libical, which reads the file for every later use, would not read
    // the changed text as the old one with only this item changed: a file the cutter here and
    // libical read differently is left as it is.
    std::optional<QByteArray> textReplacing(const QByteArray& fileText) const;

    // Items cut out of one file: the file's text with their lines cut out, every other byte as it
    // was, and a digest of what libical must read of that text.
    struct Cut
    {
        QByteArray rest;
        // Whether any other component is left (an event, a to-do, an availability, one of
        // another program's own kinds); the calendar around it and time zones alone do not count.
        bool othersLeft = false;
        QByteArray expectedReading;
        // Each item cut, as the text had it, alone in a calendar with the text's time zones: what
        // a cut out of a newer version of the file parses to find it, once its reading is let go.
        // Empty when the text holds none of the items any more: nothing is to be cut.
        QList<QByteArray> itemsAlone;
    };
    // Plans cutting items out of a file's text. An item is found by its lines as it was read, so
    // that another program's copy of it, however alike, is not taken for it; an item of which the
    // text holds nothing of its kind, UID and recurrence id any more was taken out by another
    // program and is passed over. nullopt when the text is not one calendar, or holds another
    // program's version of an item in place of the item as read. Where the items come from one
    // reading of exactly this text, that reading is used rather than a new one, so the items may
    // be let go before readsAsPlanned reads the rest.
    static std::optional<Cut> cutOut(const QByteArray& fileText, const QList<std::shared_ptr<ICalRecord>>& items);
    // Whether libical reads what is left as the file less the items, so that a file the cutter
    // here and libical read differently is left as it is; it parses the rest once when anything
    // but time zones is left.
    static bool readsAsPlanned(const Cut& cut);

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

    // One reading of a calendar file (or the calendar of an item made here): libical's tree of it
    // and the bytes it was read from, shared by every record of it.
    class Reading
    {
    public:
        Reading(icalcomponent* calendar, const QByteArray& text);
        ~Reading();
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

        // The events and tasks of the calendar with this UID, in its order.
        const QList<icalcomponent*>& withUid(const QByteArray& uid);
        // An item changed, or one added: the tree is no longer what the bytes say.
        void itemChanged();

        icalcomponent* const calendar;
        const QByteArray text; // empty for an item made here
        bool changed = false;

    private:
        std::optional<QHash<QByteArray, QList<icalcomponent*>>> m_byUid;
    };

    ICalRecord(std::shared_ptr<Reading> reading, icalcomponent* item, Kind kind);
    // The calendar this item is part of: its file's, or its own for an item not read from a file.
    icalcomponent* calendar() const;
    // The events and tasks of that calendar with this UID, in its order (this one among them).
    QList<icalcomponent*> itemsWithMyUid() const;
    // To be called before the item is changed: keeps what it was read as.
    void changing();
    // The item as it was read (as it is, when it was never read or never changed since).
    icalcomponent* asRead() const;
    // This item's component in another parse of its file: of its kind, UID and recurrence id, the
    // one libical reads just as it read this item (`like` stands in for that), else the first.
    icalcomponent* sameItemIn(icalcomponent* calendar, icalcomponent* like = nullptr) const;
    // The time zones of a calendar.
    static QList<icalcomponent*> zonesOf(icalcomponent* calendar);
    // A new calendar with copies of calendar's properties and of the zones, and no items.
    static icalcomponent* frameOf(icalcomponent* calendar, const QList<icalcomponent*>& zones);
    // The unfolded lines of each item's component as the text it was read from had them (file is
    // the lines of fileText, which the items may have been read from); for an item made here, as
    // libical writes it. Empty where libical and the lines of the text do not pair up.
    static QList<QByteArray>
    linesAsRead(const QList<const ICalRecord*>& items, const QByteArray& fileText, const ICalFileText& file);
    // The index of this item among the components of a file (the lines of fileText): the first
    // with its lines as read, else the first of its kind, UID and recurrence id; -1 when none is.
    qsizetype indexIn(const ICalFileText& file, const QByteArray& fileText) const;
    // The same among some of the file's components (in the file's order), passing over those in
    // taken; lines are the item's as read, zones the text of the file's time zones. *exact tells
    // which of the two was found.
    qsizetype indexAmong(const ICalFileText& file,
                         const QList<qsizetype>& candidates,
                         const QByteArray& zones,
                         const QByteArray& lines,
                         const QList<qsizetype>& taken,
                         bool* exact = nullptr) const;
    // The calendar of a text as libical reads it, with this item taken out; nullptr when the text
    // holds no calendar or (unless it may be missing) not this item. The caller frees it.
    icalcomponent* parsedWithout(const QByteArray& text, bool mayBeMissing = false, icalcomponent* like = nullptr) const;

    std::shared_ptr<Reading> m_reading;
    icalcomponent* m_item; // inside the reading's calendar
    icalcomponent* m_original = nullptr; // a copy of the item as read, made at its first change
    Kind m_kind;
    bool m_occurrence = false;
};

using ICalHandle = std::shared_ptr<ICalRecord>;
