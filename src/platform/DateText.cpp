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

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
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
    return !t.isEmpty() && isAsciiDigit(t.front()) && t.contains(u':');
}

// How a locale writes its short date: the order of day, month and year when all three are
// numbers, the separator between them, and any words the format adds ("г." in Bulgarian).
struct LocaleShape
{
    QString order; // "dMy", "Mdy", "yMd", ...; empty when the month is a name or a field is missing
    QChar separator;
    QStringList words;
};

QString shortFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

LocaleShape shapeOf(const QLocale& locale)
{
    LocaleShape shape;
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    bool monthByName = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') { // quoted text, written as it stands
            qsizetype end = format.indexOf(u'\'', i + 1);
            if (end < 0)
                end = format.size();
            const QStringView quoted = QStringView(format).mid(i + 1, end - i - 1);
            for (qsizetype k = 0; k < quoted.size();) {
                qsizetype j = k;
                while (j < quoted.size() && quoted.at(j).isLetter())
                    ++j;
                if (j > k)
                    shape.words << quoted.mid(k, j - k).toString();
                k = j + 1;
            }
            i = end;
            continue;
        }
        qsizetype j = i;
        while (j < format.size() && format.at(j) == c)
            ++j;
        const qsizetype run = j - i;
        if (c == u'M' && run > 2)
            monthByName = true;
        const bool field = c == u'y' || c == u'M' || (c == u'd' && run <= 2); // "ddd" is the weekday
        if (field && !shape.order.contains(c))
            shape.order.append(c);
        else if ((c == u'/' || c == u'.' || c == u'-') && shape.separator.isNull())
            shape.separator = c;
        i = j - 1;
    }
    if (monthByName || shape.order.size() != 3 || shape.separator.isNull())
        shape.order.clear();
    return shape;
}

// The sort and the row colours read many dates in a row, often in a worker thread too.
const LocaleShape& cachedShapeOf(const QLocale& locale)
{
    thread_local QLocale last = QLocale::c();
    thread_local LocaleShape shape = shapeOf(last);
    if (!(locale == last)) {
        last = locale;
        shape = shapeOf(locale);
    }
    return shape;
}

// Three numbers in the order the locale writes them; nothing when they are no date that way.
std::optional<QDate> inLocaleOrder(const QString& order, const QStringView (&numbers)[3])
{
    int y = -1, m = -1, d = -1;
    for (int k = 0; k < 3; ++k) {
        const QStringView t = numbers[k];
        if (order.at(k) == u'y')
            y = yearFrom(t);
        else if (t.size() <= 2)
            (order.at(k) == u'M' ? m : d) = toInt(t);
    }
    return makeDate(y, m, d);
}

} // namespace

std::optional<QDate> DateText::parse(QStringView text)
{
    return parse(text, QLocale());
}

std::optional<QDate> DateText::parse(QStringView text, const QLocale& locale)
{
    const LocaleShape& shape = cachedShapeOf(locale);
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
        if (isAsciiDigit(c)) {
            qsizetype j = i;
            while (j < n && (isAsciiDigit(text.at(j)) || text.at(j) == u':'))
                ++j;
            // A time may carry fractions of a second: "04:00:00.0Z".
            if (text.mid(i, j - i).contains(u':'))
                while (j < n && (isAsciiDigit(text.at(j)) || text.at(j) == u'.'))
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
            if (!isIgnorableWord(t) && !shape.words.contains(t, Qt::CaseInsensitive)) {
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
        } else if (c == u' ' || c == u',' || c == u'\t' || c == u'+' || c == u'(' || c == u')'
                   || c.category() == QChar::Other_Format) { // right-to-left marks in Arabic short dates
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
    const QStringView numbers[3] = {tokens[0].text, tokens[1].text, tokens[2].text};
    if (!shape.order.isEmpty() && numericSeparator == shape.separator)
        if (const std::optional<QDate> date = inLocaleOrder(shape.order, numbers))
            return date;
    const QStringView a = numbers[0], b = numbers[1], c = numbers[2];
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
    return toDisplay(date, QLocale());
}

QString DateText::toDisplay(const QDate& date, const QLocale& locale)
{
    const QString shown = locale.toString(date, shortFormat(locale));
    bool ascii = true;
    for (QChar c : shown)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        return shown;
    // Locales with their own digits (Arabic, Bengali, Persian, ...) would write a date that the
    // reader, which counts ASCII digits only, takes for free text.
    QString out;
    for (const char32_t c : shown.toUcs4()) {
        const int digit = QChar::digitValue(c);
        if (digit >= 0)
            out.append(QChar(u'0' + digit));
        else
            out.append(QChar::fromUcs4(c));
    }
    return out;
}
