#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class ALCalendar;
class ALCalendarEvent;
class ALCalendarStore;
class ALCalendarTask;

using ALCalendarPtr = std::shared_ptr<ALCalendar>;
using ALCalendarEventPtr = std::shared_ptr<ALCalendarEvent>;
using ALCalendarTaskPtr = std::shared_ptr<ALCalendarTask>;
// "No list at all" (nullopt) and "an empty list" are different answers of the store.
using ALCalendarList = std::optional<QList<ALCalendarPtr>>;
using ALCalendarEventList = std::optional<QList<ALCalendarEventPtr>>;
using ALCalendarTaskList = std::optional<QList<ALCalendarTaskPtr>>;

// Receivers of the store's change notifications, each told the store and the record's uid.
class ALCalendarObserver
{
public:
    virtual ~ALCalendarObserver() = default;
    virtual void CalendarAdded(ALCalendarStore* store, const QString& uid) = 0;
    virtual void CalendarChanged(ALCalendarStore* store, const QString& uid) = 0;
    virtual void CalendarDeleted(ALCalendarStore* store, const QString& uid) = 0;
};

class ALCalendarEventObserver
{
public:
    virtual ~ALCalendarEventObserver() = default;
    virtual void EventChanged(ALCalendarStore* store, const QString& uid) = 0;
    virtual void EventAdded(ALCalendarStore* store, const QString& uid) = 0;
    virtual void EventDeleted(ALCalendarStore* store, const QString& uid) = 0;
};

class ALCalendarTaskObserver
{
public:
    virtual ~ALCalendarTaskObserver() = default;
    virtual void TaskAdded(ALCalendarStore* store, const QString& uid) = 0;
    virtual void TaskChanged(ALCalendarStore* store, const QString& uid) = 0;
    virtual void TaskDeleted(ALCalendarStore* store, const QString& uid) = 0;
};

// The calendar store as the program sees it: calendars, events and tasks of all calendars, look-ups by
// uid and change observers. A concrete store overrides the operations; what it leaves alone answers
// nothing. Observer lists and the dispatch are used from one thread at a time.
class ALCalendarStore : public std::enable_shared_from_this<ALCalendarStore>
{
public:
    virtual ~ALCalendarStore();

    void AddCalendarObserver(std::shared_ptr<ALCalendarObserver> observer);
    void AddEventObserver(std::shared_ptr<ALCalendarEventObserver> observer);
    void AddTaskObserver(std::shared_ptr<ALCalendarTaskObserver> observer);
    // Each removes the first listing of observer; an observer not listed changes nothing.
    void RemoveCalendarObserver(const std::shared_ptr<ALCalendarObserver>& observer);
    void RemoveEventObserver(const std::shared_ptr<ALCalendarEventObserver>& observer);
    void RemoveTaskObserver(const std::shared_ptr<ALCalendarTaskObserver>& observer);

    virtual ALCalendarList Calendars();
    virtual ALCalendarPtr CalendarWithUID(const QString& uid);
    virtual ALCalendarPtr CreateCalendar();
    // The events of every calendar that touch [start, end]; the base gathers each calendar's answer
    // in calendar order (an empty list, never none, when there are no calendars).
    virtual ALCalendarEventList Events(const QDateTime& start, const QDateTime& end);
    virtual ALCalendarEventPtr EventWithUID(const QString& uid, const QDateTime& occurrence);
    virtual ALCalendarTaskList Tasks();
    virtual ALCalendarTaskPtr TaskWithUID(const QString& uid);
    // Deletes each event as its Delete() would. The list is taken over and each event let go once
    // it is done, so that a store may free what it read for them before it checks what it wrote.
    virtual void RemoveEvents(QList<ALCalendarEventPtr> events);

    // The saves and deletes of events and tasks that the store could not carry out (each left its
    // item as it was), counted since the store was made, and the system's words for the last one
    // ("No space left on device"). A store that tells nothing of them answers 0 and nothing.
    virtual int failedChanges() const { return 0; }
    virtual QString lastFailure() const { return QString(); }
    // The calendar files the last look-ups could not read at all, each named with why ("/path/
    // Export.ics (it is larger than 128 MB)"): whatever they hold was neither found nor changed.
    virtual QStringList unreadFiles() const { return {}; }
    // The calendar folders the last look-ups could not list or enter, likewise: none of their
    // files was read.
    virtual QStringList unreadFolders() const { return {}; }

protected:
    ALCalendarStore() = default;

    // After an observer was added: a store that finds changes by watching starts here.
    virtual void ObserverAdded() {}

    void NotifyCalendarAdded(const QString& uid);
    void NotifyCalendarChanged(const QString& uid);
    void NotifyCalendarDeleted(const QString& uid);
    void NotifyEventAdded(const QString& uid);
    void NotifyEventChanged(const QString& uid);
    void NotifyEventDeleted(const QString& uid);
    void NotifyTaskAdded(const QString& uid);
    void NotifyTaskChanged(const QString& uid);
    void NotifyTaskDeleted(const QString& uid);

private:
    QList<std::shared_ptr<ALCalendarObserver>> mCalendarObservers;
    QList<std::shared_ptr<ALCalendarEventObserver>> mEventObservers;
    QList<std::shared_ptr<ALCalendarTaskObserver>> mTaskObservers;
};
