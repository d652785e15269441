/*
 * Wraps one calendar record handle as a task of the local store, keeping the store pointer beside
 * it. The due date, completion date and priority are read and written straight through the handle,
 * with no copy held here.
 */
#include "platform/ALLocalCalendarTask.h"

#include "platform/ALLocalCalendarStore.h"

std::shared_ptr<ALLocalCalendarTask> ALLocalCalendarTask::_CreateTask(const ICalHandle& record,
                                                              const std::shared_ptr<ALCalendarStore>& store)
{
    if (!record)
        return nullptr;
    // The constructor is private, so std::make_shared cannot reach it; the object is built with
    // new and handed straight to the shared_ptr.
    std::shared_ptr<ALLocalCalendarTask> item(new ALLocalCalendarTask);
    item->mHandle = record;
    item->mStore = store;
    return item;
}

QDateTime ALLocalCalendarTask::GetDueDate()
{
    return mHandle->date(Date::Due);
}

QDateTime ALLocalCalendarTask::GetCompletionDate()
{
    return mHandle->date(Date::Completed);
}

qint64 ALLocalCalendarTask::GetPriority()
{
    return mHandle->priority();
}

void ALLocalCalendarTask::SetDueDate(const QDateTime& date)
{
    mHandle->setDate(Date::Due, date);
}

void ALLocalCalendarTask::SetCompletionDate(const QDateTime& date)
{
    mHandle->setDate(Date::Completed, date);
}

void ALLocalCalendarTask::SetPriority(qint64 priority)
{
    mHandle->setPriority(priority);
}
