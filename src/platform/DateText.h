#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// Reading and showing expiry dates. Expiry texts come from typing, WHOIS answers and CSV files
// in many shapes, so the reader is lenient and never asks the machine's locale: ISO dates (with
// or without a time), numeric dates with 4- or 2-digit years (2-digit years are 20xx), and dates
// with English month names. Anything else is "not a date" and is kept as typed by the callers.
class DateText
{
public:
    // The date an expiry text names, or nothing when it is not a date.
    static std::optional<QDate> parse(QStringView text);

    // True when text is a date and `now` is at or after the start of that day.
    static bool isReached(QStringView text, const QDateTime& now);
    static bool isReached(const QDate& date, const QDateTime& now);
    // The same test against a day already worked out from "now" (local time): cheap in loops.
    static bool isReachedBy(QStringView text, const QDate& today);

    // A date as the user's locale writes it in short form, always with a 4-digit year.
    static QString toDisplay(const QDate& date);
};
