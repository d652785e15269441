#pragma once

#include <QString>

class QFont;

// The label a menu item shows for a text the user typed: no wider than MaxWidth pixels, and with
// "&" shown as itself instead of marking a mnemonic. The text itself stays whole wherever the
// choice is used; only the label is shortened.
class MenuLabel
{
public:
    static constexpr int MaxWidth = 480;

    static QString forText(const QString& text, const QFont& font);
};
