/*
 * An event wrapper around an ICalHandle. Each getter and setter goes straight to the record
 * through mHandle. Update swaps in a handle that the local store reads afresh. _CreateEvent
 * refuses a null record, and the property methods rely on that when they use mHandle.
 */
#include "platform/ALLocalCalendarEvent.h"

#include "platform/ALLocalCalendarStore.h"

std::shared_ptr<ALLocalCalendarEvent> ALLocalCalendarEvent::_CreateEvent(const ICalHandle& record,
                                                              const std::shared_ptr<ALCalendarStore>& store)
{
    if (!record)
        return nullptr;
    std::shared_ptr<ALLocalCalendarEvent> item(new ALLocalCalendarEvent);
    item->mHandle = record;
    item->mStore = store;
    return item;
}

bool ALLocalCalendarEvent::Update()
{
    const auto local = std::dynamic_pointer_cast<ALLocalCalendarStore>(mStore);
    // A store of another kind cannot reread, so this answers true, as the base contract allows.
    if (!local)
        return true;
    ICalHandle fresh = local->reread(mHandle);
    // On false, mHandle is left unchanged, so the event keeps the values it last had.
    if (!fresh)
        return false;
    mHandle = fresh;
    return true;
}

QDateTime ALLocalCalendarEvent::GetEndDate()
{
    return mHandle->date(Date::End);
}

bool ALLocalCalendarEvent::GetIsAllDay()
{
    return mHandle->isAllDay();
}

QString ALLocalCalendarEvent::GetLocation()
{
    return mHandle->text(Text::Location);
}

QDateTime ALLocalCalendarEvent::GetOccurrence()
{
    // A single occurrence of a repeating event is named by its recurrence id. Without one, the
    // start date is used, so a plain event's occurrence equals its start.
    const QDateTime id = mHandle->recurrenceId();
    return id.isValid() ? id : mHandle->date(Date::Start);
}

QDateTime ALLocalCalendarEvent::GetStartDate()
{
    return mHandle->date(Date::Start);
}

void ALLocalCalendarEvent::SetEndDate(const QDateTime& date)
{
    mHandle->setDate(Date::End, date);
}

void ALLocalCalendarEvent::SetIsAllDay(bool allDay)
{
    mHandle->setAllDay(allDay);
}

void ALLocalCalendarEvent::SetLocation(const QString& location)
{
    mHandle->setText(Text::Location, location);
}

void ALLocalCalendarEvent::SetStartDate(const QDateTime& date)
{
    mHandle->setDate(Date::Start, date);
}
