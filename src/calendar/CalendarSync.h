#pragma once

#include "platform/ALCalendarStore.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <utility>

// The expiry-date sync, free of windows: replaces the events an earlier run wrote with one all-day
// event per domain whose expiry text is a date. It works only on the copy of the records it is
// given, so it can run on its own thread while the library changes.
class CalendarSync
{
public:
    struct Domain
    {
        QString name;
        QString expiration;
    };

    struct Input
    {
        QList<Domain> domains;
        QString theCalendar; // the chosen calendar's uid or title; empty: none chosen
        QDateTime now;
    };

    // The whole notes text of every event the sync writes; how the next run finds them.
    static inline const QString Marker = QStringLiteral("<Created from QVRY>");

    static QString eventTitle(const QString& domainName) { return domainName + QStringLiteral(" Expires"); }
    static bool isOurs(const QString& notes) { return notes.compare(Marker, Qt::CaseInsensitive) == 0; }

    // From a year before now to five years after, widened to take in every date being written, so
    // the events of earlier runs for far-off dates are found and replaced rather than doubled.
    static std::pair<QDateTime, QDateTime> searchWindow(const QDateTime& now, const QList<QDate>& dates);
    // The first calendar, in the store's order, whose title or else uid equals the setting (letter
    // case ignored); nullptr when none does or the setting is empty.
    static ALCalendarPtr findTarget(ALCalendarStore& store, const QString& theCalendar);

    // Runs the sync: one step of progress per event examined and per domain; the number of steps
    // goes to *steps once the calendars have been read. Returns an empty text when it finished,
    // else a sentence for the user saying what went wrong.
    static QString run(const std::shared_ptr<ALCalendarStore>& store,
                       const Input& input,
                       std::atomic<qint64>& progress,
                       std::atomic<qint64>* steps = nullptr);

    // year (unpadded) + month + day, two digits each; with time, "T" + hours, minutes, seconds.
    static QString formattedTextDate(const QDateTime& date, bool withTime);
};
