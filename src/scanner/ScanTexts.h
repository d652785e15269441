#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

// The scanner's small readings and texts: what a typed number means, how long a ping may take,
// whether ping's output says the host answered, and the scanner log's line.
class ScanTexts
{
public:
    // The number at the start of text, as the settings fields read it: leading blanks skipped,
    // an optional sign, digits with an optional fraction and exponent. No number gives 0.
    static double toNumber(QStringView text);

    // Whole minutes of an interval as typed (fractions cut off); 0 when nothing is to be counted.
    // Capped at a year, so a huge number can neither overflow nor stall the countdown.
    static qint64 wholeMinutes(QStringView text);
    static constexpr qint64 MaxMinutes = 366 * 24 * 60;

    // The ping time-out actually used, in seconds: a setting of zero, below zero or not a number
    // would time every domain out at once (or never), so it falls back to the first-run 12 s.
    static double effectiveTimeOut(double setting);
    static int timeOutMs(double setting);
    // "Timed out after 12 seconds": the number written plainly (12, 4.5).
    static QString timeOutText(double setting);

    // True when ping's output reports no packet loss and does not name the resolver's redirect
    // address in its header (a resolver answering for a name that does not exist). Linux prints
    // "0% packet loss", other systems " 0.0% packet loss": the figure is read as a number.
    static bool isOnline(const QString& output, const QString& redirectAddress);

    // "- <short date> @ <long time>  <name> Offline: <reason>", date and time from one reading.
    static QString logLine(const QDateTime& when, const QString& name, const QString& reason);
    // A scanner log line for a failure of the alert channels themselves.
    static QString alertLogLine(const QDateTime& when, const QString& what);
};
