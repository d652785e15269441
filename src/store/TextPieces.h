#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Texts joined by a separator, as the library file stores records, fields, groups and
// shortcut lists. The stored format has no escape, so a separator inside a piece is broken up
// with an invisible word joiner (U+2060) before its last character; reading takes one joiner
// out again. The mapping is reversible for every text, so nothing a user types is lost.
class TextPieces
{
public:
    static constexpr QChar Joiner = QChar(0x2060);

    // The pieces between the separators: an empty piece where two separators meet or at
    // either end; the empty text gives no piece at all.
    static QStringList split(QStringView text, QStringView separator);
    // Joins pieces with the separator, escaping each piece first.
    static QString join(const QStringList& pieces, QStringView separator);
    // split() then unescape() of each piece.
    static QStringList splitUnescaped(QStringView text, QStringView separator);

    // Breaks up every occurrence of separator in text, and an end of text that would run
    // together with a following separator into an earlier match.
    static QString escape(const QString& text, QStringView separator);
    static QString unescape(const QString& text, QStringView separator);
    // Whether escape() would change text (cheap test before copying).
    static bool needsEscape(QStringView text, QStringView separator);
};
