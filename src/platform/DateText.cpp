#include "platform/DateText.h"

#include <QLocale>
#include <QVarLengthArray>

namespace {

struct Token
{
    QStringView text;
    bool digits = false;
};

int monthFromName(QStringView word)
{
    static const char* const names[] = {"january", "february", "march", "april", "may", "june", "july",
                                        "august", "september", "october", "november", "december"};
    if (word.size() < 3)
        return 0;
    for (int m = 0; m < 12; ++m) {
        const QLatin1StringView full(names[m]);
        // "Mar", "March" and "Sept" all name the month; anything longer than the name does not.
        if (word.size() <= full.size() && full.startsWith(word, Qt::CaseInsensitive))
            return m + 1;
    }
    return 0;
}

bool isIgnorableWord(QStringView word)
{
    static const char* const words[] = {"mon", "tue", "tues", "wed", "thu", "thur", "thurs", "fri", "sat", "sun",
                                        "monday", "tuesday", "wednesday", "thursday", "friday", "saturday",
                                        "sunday", "utc", "gmt", "z", "t", "am", "pm"};
    for (const char* w : words)
        if (word.compare(QLatin1StringView(w), Qt::CaseInsensitive) == 0)
            return true;
    // Time zone abbreviations such as "EST" or "CEST" follow a time; tolerate short all-letter words
    // only when they are capitals, as zone names are written.
    if (word.size() >= 3 && word.size() <= 5) {
        for (QChar c : word)
            if (c < u'A' || c > u'Z')
                return false;
        return monthFromName(word) == 0;
    }
    return false;
}

int toInt(QStringView digits)
{
    int v = 0;
    for (QChar c : digits)
        v = v * 10 + (c.unicode() - u'0');
    return v;
}

int yearFrom(QStringView digits)
{
    if (digits.size() == 4)
        return toInt(digits);
    if (digits.size() == 2)
        return 2000 + toInt(digits);
    return -1;
}

std::optional<QDate> makeDate(int y, int m, int d)
{
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > 31)
        return std::nullopt;
    const QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

bool isTimeToken(QStringView t)
{
    // "04:00:00", "04:00:00.0Z", "12:00+02:00": anything with a colon that starts with a digit.
    return !t.isEmpty() && t.front().isDigit() && t.contains(u':');
}

} // namespace

std::optional<QDate> DateText::parse(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty() || text.size() > 80)
        return std::nullopt;

    // ISO with a time glued on: "2026-03-15T04:00:00Z".
    if (text.size() > 10 && text.at(4) == u'-' && (text.at(10) == u'T' || text.at(10) == u't'))
        text = text.left(10);

    // Split into runs of digits and runs of letters; remember which separators were seen.
    QVarLengthArray<Token, 8> tokens;
    QChar numericSeparator;
    bool mixedSeparators = false;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isDigit()) {
            qsizetype j = i;
            while (j < n && (text.at(j).isDigit() || text.at(j) == u':'))
                ++j;
            // A time may carry fractions of a second: "04:00:00.0Z".
            if (text.mid(i, j - i).contains(u':'))
                while (j < n && (text.at(j).isDigit() || text.at(j) == u'.'))
                    ++j;
            const QStringView t = text.mid(i, j - i);
            if (!isTimeToken(t)) {
                if (tokens.size() >= 6)
                    return std::nullopt;
                tokens.append({t, true});
            }
            i = j;
        } else if (c.isLetter()) {
            qsizetype j = i;
            while (j < n && text.at(j).isLetter())
                ++j;
            const QStringView t = text.mid(i, j - i);
            if (!isIgnorableWord(t)) {
                if (tokens.size() >= 6)
                    return std::nullopt;
                tokens.append({t, false});
            }
            i = j;
        } else if (c == u'-' || c == u'/' || c == u'.') {
            if (numericSeparator.isNull())
                numericSeparator = c;
            else if (numericSeparator != c)
                mixedSeparators = true;
            ++i;
        } else if (c == u' ' || c == u',' || c == u'\t' || c == u'+' || c == u'(' || c == u')') {
            ++i;
        } else {
            return std::nullopt;
        }
    }

    if (tokens.size() == 1 && tokens[0].digits && tokens[0].text.size() == 8) {
        const QStringView t = tokens[0].text; // 20260315
        return makeDate(toInt(t.left(4)), toInt(t.mid(4, 2)), toInt(t.mid(6, 2)));
    }
    if (tokens.size() != 3)
        return std::nullopt;

    int wordAt = -1;
    for (int k = 0; k < 3; ++k) {
        if (!tokens[k].digits) {
            if (wordAt >= 0)
                return std::nullopt;
            wordAt = k;
        }
    }

    if (wordAt >= 0) {
        const int month = monthFromName(tokens[wordAt].text);
        if (month == 0)
            return std::nullopt;
        QStringView a, b;
        for (int k = 0; k < 3; ++k) {
            if (k == wordAt)
                continue;
            (a.isNull() ? a : b) = tokens[k].text;
        }
        // "2026 Mar 15", "15 Mar 2026", "Mar 15 2026", "15-Mar-26".
        if (a.size() == 4)
            return makeDate(toInt(a), month, b.size() <= 2 ? toInt(b) : -1);
        if (a.size() > 2)
            return std::nullopt;
        return makeDate(yearFrom(b), month, toInt(a));
    }

    if (mixedSeparators)
        return std::nullopt;
    const QStringView a = tokens[0].text, b = tokens[1].text, c = tokens[2].text;
    if (a.size() == 4) // year first is always year-month-day
        return b.size() <= 2 && c.size() <= 2 ? makeDate(toInt(a), toInt(b), toInt(c)) : std::nullopt;
    if (a.size() > 2 || b.size() > 2)
        return std::nullopt;
    const int year = yearFrom(c);
    int first = toInt(a), second = toInt(b);
    // Slashes read month first (as WHOIS servers in the US write them), dots and dashes day first;
    // a number above 12 settles which is the day.
    const bool monthFirst = numericSeparator == u'/' ? first <= 12 : (second > 12 && first <= 12);
    return monthFirst ? makeDate(year, first, second) : makeDate(year, second, first);
}

bool DateText::isReached(const QDate& date, const QDateTime& now)
{
    return date.isValid() && now >= QDateTime(date, QTime(0, 0));
}

bool DateText::isReachedBy(QStringView text, const QDate& today)
{
    if (text.isEmpty())
        return false;
    const std::optional<QDate> date = parse(text);
    return date && *date <= today;
}

bool DateText::isReached(QStringView text, const QDateTime& now)
{
    const std::optional<QDate> date = parse(text);
    return date && isReached(*date, now);
}

QString DateText::toDisplay(const QDate& date)
{
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return locale.toString(date, format);
}
