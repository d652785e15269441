/*
 * Default bodies for events and tasks: reads give empty values, writes do nothing and Update
 * reports success. Two public setters hold rules of their own. setIsAllDay fills a missing end
 * date from the start date. setIsCompleted turns its flag into a completion date, stamped from
 * Clock or cleared.
 */
#include "platform/ALCalendarItem.h"

#include "platform/Clock.h"

ALCalendarItem::~ALCalendarItem() = default;

void ALCalendarItem::Save() {}

void ALCalendarItem::Delete() {}

bool ALCalendarItem::Update()
{
    // Answers true, as the header allows for a store that cannot tell whether it still holds the
    // item.
    return true;
}

int ALCalendarItem::compare(const std::shared_ptr<ALCalendarItem>& other)
{
    if (!other)
        return 1;
    return QString::compare(uid(), other->uid(), Qt::CaseSensitive);
}

QString ALCalendarItem::GetUID()
{
    return QString();
}

QString ALCalendarItem::GetTitle()
{
    return QString();
}

QString ALCalendarItem::GetNotes()
{
    return QString();
}

void ALCalendarItem::SetNotes(const QString&) {}

void ALCalendarItem::SetTitle(const QString&) {}

QDateTime ALCalendarItem::GetModificationDate()
{
    return QDateTime();
}

void ALCalendarItem::SetCalendar(const ALCalendarPtr&) {}

ALCalendarPtr ALCalendarItem::GetCalendar()
{
    return nullptr;
}

QString ALCalendarItem::GetURL()
{
    return QString();
}

void ALCalendarItem::SetURL(const QString&) {}

void ALCalendarEvent::setIsAllDay(bool allDay)
{
    SetIsAllDay(allDay);
    // Checked after the flag is written, and only an invalid end is filled, so an existing end
    // date stays. An all-day event starting on some day with no end gets that same start as its
    // end. Turning all-day off changes no date.
    if (allDay && !endDate().isValid())
        SetEndDate(startDate());
}

QDateTime ALCalendarEvent::GetEndDate()
{
    return QDateTime();
}

bool ALCalendarEvent::GetIsAllDay()
{
    return false;
}

QString ALCalendarEvent::GetLocation()
{
    return QString();
}

QDateTime ALCalendarEvent::GetOccurrence()
{
    return QDateTime();
}

QDateTime ALCalendarEvent::GetStartDate()
{
    return QDateTime();
}

void ALCalendarEvent::SetEndDate(const QDateTime&) {}

void ALCalendarEvent::SetIsAllDay(bool) {}

void ALCalendarEvent::SetLocation(const QString&) {}

void ALCalendarEvent::SetStartDate(const QDateTime&) {}

void ALCalendarTask::setIsCompleted(bool completed)
{
    // Nothing is written when the state already matches, so completing an already completed task
    // keeps its first completion date instead of stamping it again.
    if (completed == isCompleted())
        return;
    // Completion is stored only as a date: now from Clock when completing, an invalid QDateTime
    // when reopening, which isCompleted then reads as false.
    SetCompletionDate(completed ? Clock::instance().now() : QDateTime());
}

QDateTime ALCalendarTask::GetDueDate()
{
    return QDateTime();
}

QDateTime ALCalendarTask::GetCompletionDate()
{
    return QDateTime();
}

qint64 ALCalendarTask::GetPriority()
{
    return 0;
}

void ALCalendarTask::SetDueDate(const QDateTime&) {}

void ALCalendarTask::SetCompletionDate(const QDateTime&) {}

void ALCalendarTask::SetPriority(qint64) {}
