#pragma once

#include "platform/ALCalendar.h"

class ALLocalCalendarStore;

// A calendar of the local store: one folder, named by the calendar's uid. Its title is read from
// the folder at every request; a title set on it is written by Save.
class ALLocalCalendar : public ALCalendar
{
public:
    // A calendar object for the folder uid of store; nullptr for an empty uid.
    static std::shared_ptr<ALLocalCalendar> _CreateCalendar(const QString& uid,
                                                            const std::shared_ptr<ALCalendarStore>& store);

    ALCalendarEventList Events(const QDateTime& start, const QDateTime& end) override;
    void Save() override;
    void Delete() override;
    ALCalendarEventPtr CreateEvent() override;
    void Update() override;
    ALCalendarTaskPtr CreateTask() override;
    ALCalendarTaskList Tasks() override;

protected:
    QString GetTitle() override;
    QString GetUID() override;
    bool GetIsEditable() override;
    void SetTitle(const QString& title) override;

private:
    ALLocalCalendar() = default;
    std::shared_ptr<ALLocalCalendarStore> localStore() const;

    QString m_uid;
    QString m_newTitle; // set but not saved yet
};
