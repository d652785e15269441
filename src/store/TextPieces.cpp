#include "store/TextPieces.h"

namespace {

// Calls match(at, joinersEnd) for every occurrence of (separator without its last character) +
// joiners + last character, left to right; joinersEnd is the index after the joiners. The next
// search starts on the last character of a match, which may begin the next one ("\-.-1z\-.-1z\"
// holds two field separators sharing a backslash); matches overlapping further are broken up
// by the joiner put before that last character.
template<typename Match>
void forEachInnerSite(QStringView text, QStringView separator, Match match)
{
    const QStringView prefix = separator.first(separator.size() - 1);
    const QChar last = separator.back();
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype at = text.indexOf(prefix, from);
        if (at < 0)
            return;
        qsizetype j = at + prefix.size();
        while (j < text.size() && text[j] == TextPieces::Joiner)
            ++j;
        if (j < text.size() && text[j] == last) {
            match(at, j);
            from = j;
        } else {
            from = at + 1;
        }
    }
}

bool hasInnerSite(QStringView text, QStringView separator)
{
    bool found = false;
    forEachInnerSite(text, separator, [&](qsizetype, qsizetype) { found = true; });
    return found;
}

// Whether text ends with a start of the separator that would join with a following separator
// into an earlier match: a proper prefix whose length is a period of the separator
// ("+=" before "+=+=+=", "\-.-1z" before "\-.-1z\").
bool endsWithJoiningPrefix(QStringView text, QStringView separator)
{
    for (qsizetype len = 1; len < separator.size() && len <= text.size(); ++len) {
        if (!text.endsWith(separator.first(len)))
            continue;
        bool periodic = true;
        for (qsizetype t = 0; t + len < separator.size() && periodic; ++t)
            periodic = separator[t] == separator[t + len];
        if (periodic)
            return true;
    }
    return false;
}

qsizetype trailingJoiners(QStringView text)
{
    qsizetype n = 0;
    while (n < text.size() && text[text.size() - 1 - n] == TextPieces::Joiner)
        ++n;
    return n;
}

} // namespace

QStringList TextPieces::split(QStringView text, QStringView separator)
{
    QStringList pieces;
    if (text.isEmpty())
        return pieces;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(separator, from);
        if (at < 0) {
            pieces.append(text.mid(from).toString());
            return pieces;
        }
        pieces.append(text.mid(from, at - from).toString());
        from = at + separator.size();
    }
}

bool TextPieces::needsEscape(QStringView text, QStringView separator)
{
    if (separator.size() < 2)
        return false;
    const qsizetype joiners = trailingJoiners(text);
    return hasInnerSite(text, separator) || endsWithJoiningPrefix(text.first(text.size() - joiners), separator);
}

QString TextPieces::escape(const QString& text, QStringView separator)
{
    if (!needsEscape(text, separator))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    qsizetype copied = 0;
    forEachInnerSite(text, separator, [&](qsizetype, qsizetype joinersEnd) {
        out.append(QStringView(text).mid(copied, joinersEnd - copied));
        out.append(Joiner);
        copied = joinersEnd;
    });
    out.append(QStringView(text).mid(copied));
    // The end is judged on the escaped text, which is what unescape() sees first.
    const qsizetype joiners = trailingJoiners(out);
    if (endsWithJoiningPrefix(QStringView(out).first(out.size() - joiners), separator))
        out.append(Joiner);
    return out;
}

QString TextPieces::unescape(const QString& text, QStringView separator)
{
    if (separator.size() < 2 || !text.contains(Joiner))
        return text;
    QStringView body(text);
    const qsizetype joiners = trailingJoiners(body);
    if (joiners > 0 && endsWithJoiningPrefix(body.first(body.size() - joiners), separator))
        body.chop(1);
    QString out;
    out.reserve(body.size());
    qsizetype copied = 0;
    forEachInnerSite(body, separator, [&](qsizetype at, qsizetype joinersEnd) {
        if (joinersEnd == at + separator.size() - 1)
            return; // a bare occurrence: nothing of ours
        out.append(body.mid(copied, joinersEnd - 1 - copied));
        copied = joinersEnd;
    });
    out.append(body.mid(copied));
    return out;
}

QString TextPieces::join(const QStringList& pieces, QStringView separator)
{
    QString out;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            out.append(separator);
        out.append(escape(pieces[i], separator));
    }
    return out;
}

QStringList TextPieces::splitUnescaped(QStringView text, QStringView separator)
{
    QStringList pieces = split(text, separator);
    for (QString& piece : pieces)
        piece = unescape(piece, separator);
    return pieces;
}
