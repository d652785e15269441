#include "whois/WhoisParser.h"

#include "platform/DateText.h"

namespace {

constexpr auto CI = Qt::CaseInsensitive;
// A value is read to the end of its word, but no further than this: a hostile answer must not
// turn one field into a page of text.
constexpr qsizetype LongestWord = 40;
constexpr qsizetype LongestPart = 256;

qsizetype find(QStringView answer, QLatin1StringView marker)
{
    return answer.indexOf(marker, 0, CI);
}

// From the marker to the end of its line, without the marker, the line feed and the blanks in
// front. A last line that no line feed ends runs to the end of the answer.
QString restOfLine(QStringView answer, qsizetype at, QLatin1StringView marker)
{
    const qsizetype from = at + marker.size();
    const qsizetype end = answer.indexOf(u'\n', from);
    QStringView rest = end < 0 ? answer.mid(from) : answer.mid(from, end - from);
    while (!rest.isEmpty() && rest.front() == u' ')
        rest = rest.mid(1);
    return rest.toString();
}

qsizetype afterBlanks(QStringView answer, qsizetype at, QLatin1StringView marker)
{
    qsizetype i = at + marker.size();
    while (i < answer.size() && answer.at(i) == u' ')
        ++i;
    return i;
}

// The n characters from start, and the same value carried on to the end of its word, so that a
// date such as "31-Jul-2025" or "Jul 31, 2025" is not cut short by a fixed length.
QString cutValue(QStringView answer, qsizetype start, qsizetype n)
{
    return answer.mid(qMin(start, answer.size()), n).toString();
}

QString wordValue(QStringView answer, qsizetype start, qsizetype n)
{
    start = qMin(start, answer.size());
    qsizetype end = qMin(start + n, answer.size());
    while (end < answer.size() && end - start < LongestWord && !answer.at(end).isSpace())
        ++end;
    return answer.mid(start, end - start).toString();
}

QString monthNumbers(QString text)
{
    static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (int m = 0; m < 12; ++m)
        text.replace(QLatin1StringView(months[m]), QString::number(m + 1), CI);
    return text;
}

void removeFirst(QString& text, const QString& part)
{
    if (part.isEmpty())
        return;
    const qsizetype at = text.indexOf(part, 0, CI);
    if (at >= 0)
        text.remove(at, part.size());
}

// A value kept as the answer wrote it loses its blanks. A date written by us keeps them: the
// locale's short form may have blanks of its own ("1. 3. 2028").
QString withoutBlanks(QString raw)
{
    return raw.remove(u' ');
}

// Line ends, tabs and other control characters have no place in a stored field.
QString cleanPart(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c.category() != QChar::Other_Control)
            out.append(c);
    out = out.trimmed();
    if (out.size() > LongestPart)
        out.truncate(LongestPart);
    return out.isEmpty() ? WhoisAnswer::NotFound : out;
}

QString registrarOf(QStringView answer)
{
    static const QLatin1StringView first("Registrar: ");
    static const QLatin1StringView sponsoring("Sponsoring Registrar:");
    static const QLatin1StringView ownLine("Registrar:\n");
    static const QLatin1StringView nameLabel("registrar_name:");

    if (const qsizetype at = find(answer, first); at >= 0)
        return restOfLine(answer, at, first);
    if (const qsizetype at = find(answer, sponsoring); at >= 0)
        return restOfLine(answer, at, sponsoring);
    if (const qsizetype at = find(answer, ownLine); at >= 0) {
        // The name stands on a following line, often indented and labelled "Name:". Empty lines
        // and indentation are passed over; the name's first letter is kept.
        qsizetype from = at + ownLine.size();
        while (from < answer.size() && answer.at(from).isSpace())
            ++from;
        const qsizetype end = answer.indexOf(u'\n', from);
        QString value = (end < 0 ? answer.mid(from) : answer.mid(from, end - from + 1)).toString();
        removeFirst(value, QStringLiteral("Name:"));
        return value.trimmed();
    }
    if (const qsizetype at = find(answer, nameLabel); at >= 0)
        return restOfLine(answer, at, nameLabel);
    return QString();
}

// Servers write their dates for every reader alike, so the user's date settings play no part in
// reading them; only the date kept is written the user's way.
std::optional<QDate> readServerDate(QStringView text)
{
    return DateText::parse(text, QLocale::c());
}

// Steps that keep their value when it is no date: the whole word first, then the fixed cut
// (which drops a time glued to the date), else the whole word as it stands.
QString dateOrValue(QStringView answer, qsizetype start, qsizetype n)
{
    const QString word = wordValue(answer, start, n);
    if (const std::optional<QDate> date = readServerDate(word))
        return DateText::toDisplay(*date);
    const QString cut = cutValue(answer, start, n);
    if (cut != word)
        if (const std::optional<QDate> date = readServerDate(cut))
            return DateText::toDisplay(*date);
    return withoutBlanks(word);
}

QString expiryOf(QStringView answer)
{
    QString date;
    bool found = false;

    // 1. "Domain Expiration Date:" followed by a written-out date such as "Sun Aug 13 23:59:59 GMT
    //    2023": the weekday and the time are cut away, the rest read month first.
    static const QLatin1StringView domainExpiration("Domain Expiration Date:");
    if (const qsizetype at = find(answer, domainExpiration); at >= 0) {
        QString value = cutValue(answer, at + domainExpiration.size(), 50);
        value.remove(QStringLiteral("  "));
        value.remove(0, 4);
        removeFirst(value, value.mid(7, 13));
        value.replace(u' ', u'/');
        if (const std::optional<QDate> d = WhoisParser::readMonthFirst(monthNumbers(value))) {
            date = DateText::toDisplay(*d);
            found = true;
        }
    }

    // 2. "Expiration Date:" with a day-month-year value such as "14-aug-2021".
    static const QLatin1StringView expiration("Expiration Date:");
    const qsizetype expirationAt = find(answer, expiration);
    if (expirationAt >= 0) {
        const QString value = cutValue(answer, afterBlanks(answer, expirationAt, expiration), 11);
        const QStringList f = value.split(u'-');
        const QString text = f.value(1) + u'/' + f.value(0) + u'/' + f.value(2);
        if (const std::optional<QDate> d = WhoisParser::readMonthFirst(monthNumbers(text))) {
            date = DateText::toDisplay(*d);
            found = true;
        }
    }

    // 3. The same label with any other date on its line; a time after it is cut away.
    if (!found && expirationAt >= 0) {
        QString value = restOfLine(answer, expirationAt, expiration);
        if (value.contains(QLatin1StringView("GMT"), CI))
            removeFirst(value, value.mid(10, 12));
        removeFirst(value, QStringLiteral("+00:00"));
        if (value.contains(QLatin1StringView(":00")))
            value.truncate(11);
        if (const std::optional<QDate> d = readServerDate(value)) {
            date = DateText::toDisplay(*d);
            found = true;
        }
    }

    // 4 to 9. Labels whose value is kept as it stands when it is no date.
    struct Step
    {
        QLatin1StringView marker;
        bool skipBlanks;
        qsizetype length;
    };
    // clang-format off
    static const Step steps[] = {
        {QLatin1StringView("Renewal date:"),           true,  10},
        {QLatin1StringView("record expires on "),      false, 11},
        {QLatin1StringView("expires: "),               true,  10},
        {QLatin1StringView("Expire Date: "),           true,  10},
        {QLatin1StringView("Domain expires:"),         true,  11},
        {QLatin1StringView("domain_datebilleduntil:"), true,  10},
    };
    // clang-format on
    for (const Step& step : steps) {
        if (found)
            break;
        const qsizetype at = find(answer, step.marker);
        if (at < 0)
            continue;
        const qsizetype start = step.skipBlanks ? afterBlanks(answer, at, step.marker) : at + step.marker.size();
        date = dateOrValue(answer, start, step.length);
        found = true;
    }

    // 10. An indented "Expiry date:" keeps its value unread; a registry date below still wins.
    static const QLatin1StringView expiry("        Expiry date:  ");
    if (!found)
        if (const qsizetype at = find(answer, expiry); at >= 0)
            date = withoutBlanks(wordValue(answer, at + expiry.size(), 11));

    // 11. "Registry Expiry Date: 2021-08-14T04:00:00Z"; anything else there leaves the date alone.
    static const QLatin1StringView registry("Registry Expiry Date: ");
    if (!found)
        if (const qsizetype at = find(answer, registry); at >= 0) {
            const QDate d = QDate::fromString(cutValue(answer, at + registry.size(), 10), QStringLiteral("yyyy-MM-dd"));
            if (d.isValid())
                date = DateText::toDisplay(d);
        }
    return date;
}

} // namespace

WhoisAnswer WhoisParser::parse(QStringView answer)
{
    WhoisAnswer result;
    result.registrar = cleanPart(registrarOf(answer));
    result.expiry = cleanPart(expiryOf(answer));
    return result;
}

std::optional<QDate> WhoisParser::readMonthFirst(QStringView text)
{
    text = text.trimmed();
    int numbers[3] = {0, 0, 0};
    qsizetype lengths[3] = {0, 0, 0};
    int field = 0;
    for (QChar c : text) {
        if (c == u'/') {
            if (++field > 2)
                return std::nullopt;
        } else if (c >= u'0' && c <= u'9') {
            if (++lengths[field] > 4)
                return std::nullopt;
            numbers[field] = numbers[field] * 10 + (c.unicode() - u'0');
        } else {
            return std::nullopt;
        }
    }
    if (field != 2 || lengths[0] < 1 || lengths[0] > 2 || lengths[1] < 1 || lengths[1] > 2)
        return std::nullopt;
    int year = numbers[2];
    if (lengths[2] == 2)
        year += 2000;
    else if (lengths[2] != 4)
        return std::nullopt;
    const QDate date(year, numbers[0], numbers[1]);
    if (!date.isValid())
        return std::nullopt;
    return date;
}
