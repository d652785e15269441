#pragma once

#include "platform/ALCalendarStore.h"

// What events and tasks share. Every property reads or writes the store's record at once; nothing
// is kept here. Two items with the same uid are the same item.
class ALCalendarItem
{
public:
    virtual ~ALCalendarItem();

    QString title() { return GetTitle(); }
    void setTitle(const QString& title) { SetTitle(title); }
    QString notes() { return GetNotes(); }
    void setNotes(const QString& notes) { SetNotes(notes); }
    QString uid() { return GetUID(); }
    QDateTime modificationDate() { return GetModificationDate(); }
    ALCalendarPtr calendar() { return GetCalendar(); }
    void setCalendar(const ALCalendarPtr& calendar) { SetCalendar(calendar); }
    QString url() { return GetURL(); }
    void setUrl(const QString& url) { SetURL(url); }
    std::shared_ptr<ALCalendarStore> store() const { return mStore; }

    // Both act on the store at once; a refusal is silent.
    virtual void Save();
    virtual void Delete();
    // Reads the item again from its store: false when the store no longer holds it (the item then
    // keeps what it had). A store that cannot tell answers true.
    virtual bool Update();

    // By uid, letter case counting: 1 against no item, else <0, 0 or >0.
    int compare(const std::shared_ptr<ALCalendarItem>& other);

protected:
    ALCalendarItem() = default;

    virtual QString GetUID();
    virtual QString GetTitle();
    virtual QString GetNotes();
    virtual void SetNotes(const QString& notes);
    virtual void SetTitle(const QString& title);
    virtual QDateTime GetModificationDate();
    virtual void SetCalendar(const ALCalendarPtr& calendar);
    virtual ALCalendarPtr GetCalendar();
    virtual QString GetURL();
    virtual void SetURL(const QString& url);

    std::shared_ptr<ALCalendarStore> mStore;
};

class ALCalendarEvent : public ALCalendarItem
{
public:
    QDateTime endDate() { return GetEndDate(); }
    void setEndDate(const QDateTime& date) { SetEndDate(date); }
    bool isAllDay() { return GetIsAllDay(); }
    // An all-day event without an end date ends on its start date.
    void setIsAllDay(bool allDay);
    QString location() { return GetLocation(); }
    void setLocation(const QString& location) { SetLocation(location); }
    // The date of this occurrence of a repeating event.
    QDateTime occurrence() { return GetOccurrence(); }
    QDateTime startDate() { return GetStartDate(); }
    void setStartDate(const QDateTime& date) { SetStartDate(date); }

protected:
    ALCalendarEvent() = default;

    virtual QDateTime GetEndDate();
    virtual bool GetIsAllDay();
    virtual QString GetLocation();
    virtual QDateTime GetOccurrence();
    virtual QDateTime GetStartDate();
    virtual void SetEndDate(const QDateTime& date);
    virtual void SetIsAllDay(bool allDay);
    virtual void SetLocation(const QString& location);
    virtual void SetStartDate(const QDateTime& date);
};

class ALCalendarTask : public ALCalendarItem
{
public:
    qint64 priority() { return GetPriority(); }
    void setPriority(qint64 priority) { SetPriority(priority); }
    QDateTime dueDate() { return GetDueDate(); }
    void setDueDate(const QDateTime& date) { SetDueDate(date); }
    QDateTime completionDate() { return GetCompletionDate(); }
    void setCompletionDate(const QDateTime& date) { SetCompletionDate(date); }
    // Completed means a completion date is set; clearing it removes the date.
    bool isCompleted() { return GetCompletionDate().isValid(); }
    void setIsCompleted(bool completed);

protected:
    ALCalendarTask() = default;

    virtual QDateTime GetDueDate();
    virtual QDateTime GetCompletionDate();
    virtual qint64 GetPriority();
    virtual void SetDueDate(const QDateTime& date);
    virtual void SetCompletionDate(const QDateTime& date);
    virtual void SetPriority(qint64 priority);
};
