#pragma once

#include "platform/ALCalendar.h"
#include "platform/ALCalendarItem.h"
#include "platform/ALLocalCalendarStore.h"
#include "platform/ICalRecord.h"

// What events and tasks of the local store share: each holds its calendar file's record, reads and
// writes it on every request, and saves or removes it through the store that handed it out.
template<class Base>
class ALLocalCalendarItem : public Base
{
public:
    const ICalHandle& handle() const { return mHandle; }

    void Save() override { ALLocalCalendarStore::saveItem(this->mStore, mHandle); }
    void Delete() override { ALLocalCalendarStore::deleteItem(this->mStore, mHandle); }

protected:
    using Text = ICalRecord::Text;
    using Date = ICalRecord::Date;

    QString GetUID() override { return mHandle->text(Text::Uid); }
    QString GetTitle() override { return mHandle->text(Text::Title); }
    QString GetNotes() override { return mHandle->text(Text::Notes); }
    void SetNotes(const QString& notes) override { mHandle->setText(Text::Notes, notes); }
    void SetTitle(const QString& title) override { mHandle->setText(Text::Title, title); }
    QDateTime GetModificationDate() override { return mHandle->date(Date::Modified); }
    QString GetURL() override { return mHandle->text(Text::Url); }
    void SetURL(const QString& url) override { mHandle->setText(Text::Url, url); }
    void SetCalendar(const ALCalendarPtr& calendar) override
    {
        if (calendar)
            mHandle->calendarUid = calendar->uid();
    }
    ALCalendarPtr GetCalendar() override
    {
        return this->mStore ? this->mStore->CalendarWithUID(mHandle->calendarUid) : nullptr;
    }

    // Never empty in an object made by a factory.
    ICalHandle mHandle;
};
