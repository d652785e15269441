#pragma once

#include "platform/ALLocalCalendarItem.h"

// An event of the local store: a VEVENT in its own calendar file. Every property reads or writes
// the record; Save writes the file, Delete removes it.
class ALLocalCalendarEvent : public ALLocalCalendarItem<ALCalendarEvent>
{
public:
    // nullptr for no record.
    static std::shared_ptr<ALLocalCalendarEvent> _CreateEvent(const ICalHandle& record,
                                                              const std::shared_ptr<ALCalendarStore>& store);
    // Reads the event's file again.
    bool Update() override;

protected:

    QDateTime GetEndDate() override;
    bool GetIsAllDay() override;
    QString GetLocation() override;
    QDateTime GetOccurrence() override;
    QDateTime GetStartDate() override;
    void SetEndDate(const QDateTime& date) override;
    void SetIsAllDay(bool allDay) override;
    void SetLocation(const QString& location) override;
    void SetStartDate(const QDateTime& date) override;

private:
    ALLocalCalendarEvent() = default;
};
