#pragma once

#include "platform/ALCalendarStore.h"

// One calendar of a store. Its data lives in the store and is asked for anew at every read; two
// calendar objects with the same uid are the same calendar.
class ALCalendar
{
public:
    virtual ~ALCalendar();

    QString title() { return GetTitle(); }
    void setTitle(const QString& title) { SetTitle(title); }
    // Whether new events can be added.
    bool isEditable() { return GetIsEditable(); }
    QString uid() { return GetUID(); }
    std::shared_ptr<ALCalendarStore> store() const { return mStore; }

    virtual ALCalendarEventList Events(const QDateTime& start, const QDateTime& end);
    virtual void Save();
    virtual void Delete();
    // A new event of this calendar; it reaches the store only when it is saved.
    virtual ALCalendarEventPtr CreateEvent();
    virtual void Update();
    virtual ALCalendarTaskPtr CreateTask();
    virtual ALCalendarTaskList Tasks();

    // By uid, letter case counting: 1 against no calendar, else <0, 0 or >0.
    int compare(const ALCalendarPtr& other);

protected:
    ALCalendar() = default;

    virtual QString GetTitle();
    virtual QString GetUID();
    virtual bool GetIsEditable();
    virtual void SetTitle(const QString& title);

    std::shared_ptr<ALCalendarStore> mStore;
};
