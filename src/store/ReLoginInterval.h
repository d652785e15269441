#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The idle intervals after which the window locks again, as the preferences offer them.
class ReLoginInterval
{
public:
    // "1 Minute" .. "3 Hours" in menu order.
    static QStringList texts();
    // The period of an interval text (letter case ignored); nothing for an unknown text.
    static std::optional<int> periodMs(const QString& text);
};
