#include "calendar/CalendarSync.h"

#include "platform/ALCalendar.h"
#include "platform/ALCalendarItem.h"
#include "platform/DateText.h"

#include <algorithm>
#include <exception>

std::pair<QDateTime, QDateTime> CalendarSync::searchWindow(const QDateTime& now, const QList<QDate>& dates)
{
    QDateTime first = now.addYears(-1);
    QDateTime last = now.addYears(5);
    for (const QDate& day : dates) {
        const QDateTime start(day, QTime(0, 0), Qt::LocalTime);
        if (start < first)
            first = start;
        const QDateTime end(day, QTime(23, 59, 59), Qt::LocalTime);
        if (end > last)
            last = end;
    }
    return {first, last};
}

ALCalendarPtr CalendarSync::findTarget(ALCalendarStore& store, const QString& theCalendar)
{
    if (theCalendar.isEmpty())
        return nullptr;
    const ALCalendarList calendars = store.Calendars();
    if (!calendars)
        return nullptr;
    for (const ALCalendarPtr& calendar : *calendars) {
        if (!calendar)
            continue;
        if (calendar->title().compare(theCalendar, Qt::CaseInsensitive) == 0
            || calendar->uid().compare(theCalendar, Qt::CaseInsensitive) == 0)
            return calendar;
    }
    return nullptr;
}

QString CalendarSync::run(const std::shared_ptr<ALCalendarStore>& store,
                          const Input& input,
                          std::atomic<qint64>& progress,
                          std::atomic<qint64>* steps)
{
    // No calendar chosen: the sync is switched on but aimed nowhere, and no calendar is touched.
    if (input.theCalendar.isEmpty())
        return QString();
    if (!store)
        return QStringLiteral("The calendar store could not be opened, so no expiration dates were synced.");
    try {
        QList<QDate> dates;
        for (const Domain& d : input.domains) {
            const std::optional<QDate> day = DateText::parse(d.expiration);
            dates << (day ? *day : QDate());
        }
        QList<QDate> validDates;
        for (const QDate& day : dates)
            if (day.isValid())
                validDates << day;
        const auto [from, to] = searchWindow(input.now, validDates);

        // Our events of earlier runs go only when their successors have somewhere to go: a chosen
        // calendar that is away (for now, perhaps), read-only or unreadable leaves every calendar
        // as it is.
        const ALCalendarPtr target = findTarget(*store, input.theCalendar);
        // The setting is the calendar's identifier, which the user never sees; a calendar that
        // is gone has no title left to name it by.
        if (!target)
            return QStringLiteral("The calendar chosen in Preferences could not be found, so the expiration dates "
                                  "were not synced. Choose a calendar there again, or \u201CSelect a Calendar\u201D "
                                  "to sync to none.");
        // kind: "file" or "folder".
        const auto sayUnread = [](QString& text, const QStringList& unread, const QString& kind) {
            if (unread.isEmpty())
                return;
            text += (text.isEmpty() ? QString() : QStringLiteral(" "))
                    + (unread.size() == 1
                           ? QStringLiteral("The calendar %1 %2 could not be read, so expiration dates of an "
                                            "earlier sync in it may still be there.")
                           : QStringLiteral("These calendar %1s could not be read, so expiration dates of an "
                                            "earlier sync in them may still be there: %2."))
                          .arg(kind, unread.join(QStringLiteral(", ")));
        };
        if (!target->isEditable()) {
            // It takes no writes, or it gives no list of what it holds: then our events of an
            // earlier run may be in it unseen, and new ones beside them would make each date twice.
            const QStringList unreadFolders = target->Events(from, to) ? QStringList() : store->unreadFolders();
            if (unreadFolders.isEmpty())
                return QStringLiteral("The calendar \u201C%1\u201D cannot be written to, so the expiration dates "
                                      "were not synced.")
                    .arg(target->title());
            QString text = QStringLiteral("The calendar \u201C%1\u201D could not be read, so the expiration dates "
                                          "were not synced: new ones would stand beside those of an earlier sync "
                                          "it may hold.")
                               .arg(target->title());
            sayUnread(text, unreadFolders, QStringLiteral("folder"));
            return text;
        }
        const int failedAtStart = store->failedChanges();
        QList<ALCalendarEventPtr> ours;
        if (ALCalendarEventList events = store->Events(from, to)) {
            if (steps)
                *steps = events->size() + input.domains.size();
            for (const ALCalendarEventPtr& event : std::as_const(*events)) {
                ++progress;
                if (event && isOurs(event->notes()))
                    ours << event;
            }
        }
        // All at once, and nothing else of what was read kept meanwhile: a calendar exported by
        // another program is read once and written once, however many of ours it holds.
        store->RemoveEvents(std::move(ours));
        // A delete the store could not carry out leaves the older date in the calendar; so may a
        // file or a calendar folder the store could not read.
        const int notRemoved = store->failedChanges() - failedAtStart;
        const QStringList unreadFiles = store->unreadFiles();
        const QStringList unreadFolders = store->unreadFolders();
        const auto withLeftovers = [&](QString text) {
            if (notRemoved > 0)
                text += (text.isEmpty() ? QString() : QStringLiteral(" "))
                        + (notRemoved == 1 ? QStringLiteral("1 expiration date of an earlier sync could not be taken "
                                                            "out of the calendar and is still there.")
                                           : QStringLiteral("%1 expiration dates of an earlier sync could not be "
                                                            "taken out of the calendar and are still there.")
                                                 .arg(notRemoved));
            if (store->failedChanges() > failedAtStart && !store->lastFailure().isEmpty())
                text += QStringLiteral(" (%1)").arg(store->lastFailure());
            sayUnread(text, unreadFolders, QStringLiteral("folder"));
            sayUnread(text, unreadFiles, QStringLiteral("file"));
            return text;
        };
        const int failedBeforeWriting = store->failedChanges();

        qint64 written = 0;
        QList<ALCalendarEventPtr> saved;
        for (qsizetype i = 0; i < input.domains.size(); ++i) {
            ++progress;
            if (!dates[i].isValid())
                continue;
            const ALCalendarEventPtr event = target->CreateEvent();
            if (!event)
                return QStringLiteral("The calendar \u201C%1\u201D could not take a new event.").arg(target->title());
            const QDateTime day(dates[i], QTime(0, 0), Qt::LocalTime);
            event->setTitle(eventTitle(input.domains[i].name));
            event->setNotes(Marker);
            event->setStartDate(day);
            event->setEndDate(day);
            event->setIsAllDay(true);
            event->Save();
            saved << event;
            ++written;
        }

        // Saving tells nothing of its own; count what reached the calendar instead, each event
        // read back on its own (the calendar's other files are not read again), less the saves
        // the store says failed.
        qint64 found = 0;
        for (const ALCalendarEventPtr& event : std::as_const(saved))
            if (event->Update() && isOurs(event->notes()))
                ++found;
        const qint64 reached = std::min(found, written - (store->failedChanges() - failedBeforeWriting));
        if (reached < written)
            return withLeftovers(
                QStringLiteral("Only %1 of %2 expiration dates could be written to the calendar \u201C%3\u201D.")
                    .arg(reached)
                    .arg(written)
                    .arg(target->title()));
        return withLeftovers(QString());
    } catch (const std::exception& e) {
        return QStringLiteral("The calendar sync stopped: %1").arg(QString::fromLocal8Bit(e.what()));
    }
}

QString CalendarSync::formattedTextDate(const QDateTime& date, bool withTime)
{
    if (!date.isValid())
        return QString();
    const QDate day = date.date();
    QString text = QString::number(day.year()) + QStringLiteral("%1%2").arg(day.month(), 2, 10, QLatin1Char('0')).arg(day.day(), 2, 10, QLatin1Char('0'));
    if (withTime)
        text += QStringLiteral("T") + date.time().toString(QStringLiteral("HHmmss"));
    return text;
}
