/*
 * A local calendar keeps only its uid and a pending title. Everything else is asked of the owning
 * store by uid, through a downcast to ALLocalCalendarStore that is made on every call. When the
 * store is not a local store, reads answer no list, false or an empty title, and writes do
 * nothing. A title set here lives only in the object until Save succeeds or Update drops it.
 */
#include "platform/ALLocalCalendar.h"

#include "platform/ALLocalCalendarEvent.h"
#include "platform/ALLocalCalendarStore.h"
#include "platform/ALLocalCalendarTask.h"

std::shared_ptr<ALLocalCalendar> ALLocalCalendar::_CreateCalendar(const QString& uid,
                                                                  const std::shared_ptr<ALCalendarStore>& store)
{
    // Without a uid there is no folder to name, so no object is made.
    if (uid.isEmpty())
        return nullptr;
    std::shared_ptr<ALLocalCalendar> calendar(new ALLocalCalendar);
    calendar->m_uid = uid;
    calendar->mStore = store;
    return calendar;
}

std::shared_ptr<ALLocalCalendarStore> ALLocalCalendar::localStore() const
{
    // The cast gives nullptr when mStore is empty or belongs to another kind of store.
    return std::dynamic_pointer_cast<ALLocalCalendarStore>(mStore);
}

ALCalendarEventList ALLocalCalendar::Events(const QDateTime& start, const QDateTime& end)
{
    const auto store = localStore();
    return store ? store->eventsOf(m_uid, start, end) : std::nullopt;
}

void ALLocalCalendar::Save()
{
    // The pending title is cleared only when saveCalendar reports success, so after a failed save
    // GetTitle still shows the unsaved title.
    if (const auto store = localStore(); store && store->saveCalendar(m_uid, GetTitle()))
        m_newTitle.clear();
}

void ALLocalCalendar::Delete()
{
    if (const auto store = localStore())
        store->removeCalendar(m_uid);
}

ALCalendarEventPtr ALLocalCalendar::CreateEvent()
{
    // The new record carries this calendar's uid and shares its store. Nothing is written until
    // the event is saved.
    return ALLocalCalendarEvent::_CreateEvent(ICalRecord::create(ICalRecord::Kind::Event, m_uid), mStore);
}

void ALLocalCalendar::Update()
{
    // Dropping the pending title makes the next read come from the store again.
    m_newTitle.clear();
}

ALCalendarTaskPtr ALLocalCalendar::CreateTask()
{
    return ALLocalCalendarTask::_CreateTask(ICalRecord::create(ICalRecord::Kind::Task, m_uid), mStore);
}

ALCalendarTaskList ALLocalCalendar::Tasks()
{
    const auto store = localStore();
    return store ? store->tasksOf(m_uid) : std::nullopt;
}

QString ALLocalCalendar::GetTitle()
{
    // An empty pending title counts as none, so setting "" reads back the stored title.
    if (!m_newTitle.isEmpty())
        return m_newTitle;
    const auto store = localStore();
    return store ? store->calendarTitle(m_uid) : QString();
}

QString ALLocalCalendar::GetUID()
{
    return m_uid;
}

bool ALLocalCalendar::GetIsEditable()
{
    const auto store = localStore();
    return store && store->calendarEditable(m_uid);
}

void ALLocalCalendar::SetTitle(const QString& title)
{
    m_newTitle = title;
}
