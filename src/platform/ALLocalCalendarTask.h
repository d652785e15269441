#pragma once

#include "platform/ALLocalCalendarItem.h"

// A task of the local store: a VTODO in its own calendar file.
class ALLocalCalendarTask : public ALLocalCalendarItem<ALCalendarTask>
{
public:
    // nullptr for no record.
    static std::shared_ptr<ALLocalCalendarTask> _CreateTask(const ICalHandle& record,
                                                            const std::shared_ptr<ALCalendarStore>& store);

protected:

    QDateTime GetDueDate() override;
    QDateTime GetCompletionDate() override;
    qint64 GetPriority() override;
    void SetDueDate(const QDateTime& date) override;
    void SetCompletionDate(const QDateTime& date) override;
    void SetPriority(qint64 priority) override;

private:
    ALLocalCalendarTask() = default;
};
