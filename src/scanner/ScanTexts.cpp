/*
 * Reads the numbers typed in the scanner settings and builds the scanner's fixed texts from them
 * and from ping output. toNumber is the shared reader that wholeMinutes builds on. Both time-out
 * helpers go through effectiveTimeOut, so the milliseconds used and the seconds shown always
 * agree.
 */
#include "scanner/ScanTexts.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

double ScanTexts::toNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    // Moves the shared index i past a run of ASCII digits and returns how many it passed. It is
    // used for the integer part, the fraction and the exponent.
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        return i - from;
    };
    qsizetype mantissa = digits();
    if (i < text.size() && text[i] == u'.') {
        ++i;
        mantissa += digits();
    }
    // A lone sign or a lone "." has no digits at all and reads as 0.
    if (mantissa == 0)
        return 0.0;
    qsizetype end = i;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        if (digits() > 0)
            end = i;
    }
    bool ok = false;
    // For example, " -2.5e3min" is cut to "-2.5e3" and gives -2500. An overflowing "1e999" is not
    // finite and gives 0.
    const double value = text.mid(start, end - start).toString().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

qint64 ScanTexts::wholeMinutes(QStringView text)
{
    const double value = std::trunc(toNumber(text));
    // Anything below one whole minute, negatives included, counts as nothing. For example, "0.9"
    // truncates to 0 and returns 0.
    if (!(value >= 1.0))
        return 0;
    // The comparison is made in double before the cast, so a huge value never reaches qint64. For
    // example, "999999" returns MaxMinutes, which is 527040.
    return value > double(MaxMinutes) ? MaxMinutes : qint64(value);
}

double ScanTexts::effectiveTimeOut(double setting)
{
    if (!std::isfinite(setting) || setting <= 0.0)
        return 12.0;
    // A positive setting is kept up to an hour: 4.5 stays 4.5, and 5000 becomes 3600.
    return std::min(setting, 3600.0);
}

int ScanTexts::timeOutMs(double setting)
{
    // For example, 4.5 s gives 4500 ms, and the 3600 s cap gives 3,600,000 ms, well within int.
    return int(std::trunc(1000.0 * effectiveTimeOut(setting)));
}

QString ScanTexts::timeOutText(double setting)
{
    // The 'g' format with 15 significant digits writes 12 as "12" and 4.5 as "4.5", with no
    // trailing zeros.
    return QStringLiteral("Timed out after %1 seconds").arg(QString::number(effectiveTimeOut(setting), 'g', 15));
}

bool ScanTexts::isOnline(const QString& output, const QString& redirectAddress)
{
    // The captured figure is compared as a number, so "0%" and "0.0%" both count as no loss.
    // Output with no loss line at all counts as offline.
    static const QRegularExpression loss(QStringLiteral("(\\d+(?:\\.\\d+)?)% packet loss"));
    const QRegularExpressionMatch m = loss.match(output);
    if (!m.hasMatch() || m.captured(1).toDouble() != 0.0)
        return false;
    // The address is matched together with its parentheses, so a longer address that merely
    // contains it as text does not match. An empty redirectAddress skips the check.
    if (!redirectAddress.isEmpty() &&
        output.contains(QLatin1Char('(') + redirectAddress + QLatin1Char(')'), Qt::CaseInsensitive))
        return false;
    return true;
}

QString ScanTexts::logLine(const QDateTime& when, const QString& name, const QString& reason)
{
    // The system locale is used, so the date and time follow the user's own conventions. Two
    // spaces separate the time from the name.
    const QLocale locale = QLocale::system();
    return QStringLiteral("- %1 @ %2  %3 Offline: %4")
        .arg(locale.toString(when.date(), QLocale::ShortFormat),
             locale.toString(when.time(), QLocale::LongFormat),
             name,
             reason);
}

QString ScanTexts::alertLogLine(const QDateTime& when, const QString& what)
{
    // Same layout as logLine, without the " Offline:" part.
    const QLocale locale = QLocale::system();
    return QStringLiteral("- %1 @ %2  %3")
        .arg(locale.toString(when.date(), QLocale::ShortFormat), locale.toString(when.time(), QLocale::LongFormat), what);
}
