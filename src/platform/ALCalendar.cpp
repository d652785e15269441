/*
 * Default bodies for the calendar interface: reads answer an empty title, an empty uid, false or
 * no list, and actions do nothing. compare is the one method with its own logic.
 */
#include "platform/ALCalendar.h"

ALCalendar::~ALCalendar() = default;

ALCalendarEventList ALCalendar::Events(const QDateTime&, const QDateTime&)
{
    return std::nullopt;
}

void ALCalendar::Save() {}

void ALCalendar::Delete() {}

ALCalendarEventPtr ALCalendar::CreateEvent()
{
    return nullptr;
}

void ALCalendar::Update() {}

ALCalendarTaskPtr ALCalendar::CreateTask()
{
    return nullptr;
}

ALCalendarTaskList ALCalendar::Tasks()
{
    return std::nullopt;
}

int ALCalendar::compare(const ALCalendarPtr& other)
{
    // A missing other counts as smaller, so the answer is 1.
    if (!other)
        return 1;
    // Both uids come through the virtual GetUID, so two calendars that keep the base GetUID
    // compare equal (0).
    return QString::compare(uid(), other->uid(), Qt::CaseSensitive);
}

QString ALCalendar::GetTitle()
{
    return QString();
}

QString ALCalendar::GetUID()
{
    return QString();
}

bool ALCalendar::GetIsEditable()
{
    return false;
}

void ALCalendar::SetTitle(const QString&) {}
