/*
 * Base store: keeps three observer lists and sends each Notify to the matching list. Events and
 * Tasks are built by asking each calendar from Calendars() in turn. Look-ups by uid and creation
 * answer nothing until a subclass overrides them. ObserverAdded runs after every add, so a
 * subclass can start watching at that point. A null observer or calendar met on the way throws
 * std::invalid_argument, and the entries after it are not visited.
 */
#include "platform/ALCalendarStore.h"

#include "platform/ALCalendar.h"
#include "platform/ALCalendarItem.h"

#include <stdexcept>

namespace {

template<class T>
void removeFirst(QList<std::shared_ptr<T>>& list, const std::shared_ptr<T>& observer)
{
    // indexOf compares the shared_ptrs, so only the same observer object matches. An observer
    // added twice loses only its first listing.
    const qsizetype at = list.indexOf(observer);
    if (at >= 0)
        list.removeAt(at);
}

// Observers added during a dispatch are reached in the same dispatch: the end is read anew each pass.
template<class T, class Call>
void dispatch(const QList<std::shared_ptr<T>>& list, Call call)
{
    // Because the size is read on every pass, an observer removed during a dispatch moves the ones
    // after it down one place, and the observer just behind it is not reached in this pass.
    for (qsizetype i = 0; i < list.size(); ++i) {
        // The observer is copied rather than referenced. The copy keeps it alive while its call
        // runs, even if that call removes it from the list or the list is reallocated.
        const std::shared_ptr<T> observer = list.at(i);
        // Observers before the null one have already been called when this throws.
        if (!observer)
            throw std::invalid_argument("calendar observer is null");
        call(*observer);
    }
}

} // namespace

ALCalendarStore::~ALCalendarStore() = default;

void ALCalendarStore::AddCalendarObserver(std::shared_ptr<ALCalendarObserver> observer)
{
    // Duplicates are not checked, so an observer added twice is called twice for each
    // notification.
    mCalendarObservers.append(std::move(observer));
    ObserverAdded();
}

void ALCalendarStore::AddEventObserver(std::shared_ptr<ALCalendarEventObserver> observer)
{
    mEventObservers.append(std::move(observer));
    ObserverAdded();
}

void ALCalendarStore::AddTaskObserver(std::shared_ptr<ALCalendarTaskObserver> observer)
{
    mTaskObservers.append(std::move(observer));
    ObserverAdded();
}

void ALCalendarStore::RemoveEvents(QList<ALCalendarEventPtr> events)
{
    // takeFirst drops the list's hold on each event before Delete runs. When the local copy ends,
    // an event that the caller did not keep is freed before the next one is deleted. Null entries
    // are skipped.
    while (!events.isEmpty())
        if (const ALCalendarEventPtr event = events.takeFirst())
            event->Delete();
}

void ALCalendarStore::RemoveCalendarObserver(const std::shared_ptr<ALCalendarObserver>& observer)
{
    removeFirst(mCalendarObservers, observer);
}

void ALCalendarStore::RemoveEventObserver(const std::shared_ptr<ALCalendarEventObserver>& observer)
{
    removeFirst(mEventObservers, observer);
}

void ALCalendarStore::RemoveTaskObserver(const std::shared_ptr<ALCalendarTaskObserver>& observer)
{
    removeFirst(mTaskObservers, observer);
}

ALCalendarList ALCalendarStore::Calendars()
{
    return std::nullopt;
}

ALCalendarPtr ALCalendarStore::CalendarWithUID(const QString&)
{
    return nullptr;
}

ALCalendarPtr ALCalendarStore::CreateCalendar()
{
    return nullptr;
}

ALCalendarEventList ALCalendarStore::Events(const QDateTime& start, const QDateTime& end)
{
    QList<ALCalendarEventPtr> result;
    const ALCalendarList calendars = Calendars();
    // A store that answers no calendar list still gives an empty event list, so the base Events
    // never answers none.
    if (!calendars)
        return result;
    for (const ALCalendarPtr& calendar : *calendars) {
        if (!calendar)
            throw std::invalid_argument("calendar is null");
        // A calendar that answers no list adds nothing and does not stop the gathering. Two
        // calendars with 3 and 0 events give those 3 events, in the first calendar's order.
        if (const ALCalendarEventList events = calendar->Events(start, end))
            result.append(*events);
    }
    return result;
}

ALCalendarEventPtr ALCalendarStore::EventWithUID(const QString&, const QDateTime&)
{
    return nullptr;
}

ALCalendarTaskList ALCalendarStore::Tasks()
{
    QList<ALCalendarTaskPtr> result;
    const ALCalendarList calendars = Calendars();
    if (!calendars)
        return result;
    for (const ALCalendarPtr& calendar : *calendars) {
        if (!calendar)
            throw std::invalid_argument("calendar is null");
        if (const ALCalendarTaskList tasks = calendar->Tasks())
            result.append(*tasks);
    }
    return result;
}

ALCalendarTaskPtr ALCalendarStore::TaskWithUID(const QString&)
{
    return nullptr;
}

void ALCalendarStore::NotifyCalendarAdded(const QString& uid)
{
    // Observers receive the raw store pointer and the uid for the length of the call only.
    dispatch(mCalendarObservers, [&](ALCalendarObserver& o) { o.CalendarAdded(this, uid); });
}

void ALCalendarStore::NotifyCalendarChanged(const QString& uid)
{
    dispatch(mCalendarObservers, [&](ALCalendarObserver& o) { o.CalendarChanged(this, uid); });
}

void ALCalendarStore::NotifyCalendarDeleted(const QString& uid)
{
    dispatch(mCalendarObservers, [&](ALCalendarObserver& o) { o.CalendarDeleted(this, uid); });
}

void ALCalendarStore::NotifyEventAdded(const QString& uid)
{
    dispatch(mEventObservers, [&](ALCalendarEventObserver& o) { o.EventAdded(this, uid); });
}

void ALCalendarStore::NotifyEventChanged(const QString& uid)
{
    dispatch(mEventObservers, [&](ALCalendarEventObserver& o) { o.EventChanged(this, uid); });
}

void ALCalendarStore::NotifyEventDeleted(const QString& uid)
{
    dispatch(mEventObservers, [&](ALCalendarEventObserver& o) { o.EventDeleted(this, uid); });
}

void ALCalendarStore::NotifyTaskAdded(const QString& uid)
{
    dispatch(mTaskObservers, [&](ALCalendarTaskObserver& o) { o.TaskAdded(this, uid); });
}

void ALCalendarStore::NotifyTaskChanged(const QString& uid)
{
    dispatch(mTaskObservers, [&](ALCalendarTaskObserver& o) { o.TaskChanged(this, uid); });
}

void ALCalendarStore::NotifyTaskDeleted(const QString& uid)
{
    dispatch(mTaskObservers, [&](ALCalendarTaskObserver& o) { o.TaskDeleted(this, uid); });
}
