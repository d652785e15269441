#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

// Reading and showing expiry dates. Expiry texts come from typing, WHOIS answers and CSV files
// in many shapes, so the reader is lenient: ISO dates (with or without a time), numeric dates with
// 4- or 2-digit years (2-digit years are 20xx), and dates with English month names. A numeric date
// written with the locale's own separator is read in the locale's order first, so every date this
// program shows reads back as the same day; other numeric dates read slashes month first, dots and
// dashes day first. Only ASCII digits count. Anything else is "not a date" and is kept as typed by
// the callers.
class DateText
{
public:
    // The date an expiry text names, or nothing when it is not a date. Without a locale, the
    // default one (the user's) decides; QLocale::c() reads only the locale-free forms.
    static std::optional<QDate> parse(QStringView text);
    static std::optional<QDate> parse(QStringView text, const QLocale& locale);

    // True when text is a date and `now` is at or after the start of that day.
    static bool isReached(QStringView text, const QDateTime& now);
    static bool isReached(const QDate& date, const QDateTime& now);
    // The same test against a day already worked out from "now" (local time): cheap in loops.
    static bool isReachedBy(QStringView text, const QDate& today);

    // A date as the user's locale writes it in short form, always with a 4-digit year and ASCII
    // digits.
    static QString toDisplay(const QDate& date);
    static QString toDisplay(const QDate& date, const QLocale& locale);
};
