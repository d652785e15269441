#pragma once

#include <QColor>
#include <QList>
#include <QString>

// What the main window's scanner button shows and what its menu offers, from the scanner's
// state alone; the window paints and runs it.
class ScannerButtonModel
{
public:
    struct State
    {
        bool autoScan = false;
        bool logEmpty = true;
        bool dark = false;
        bool hover = false;
        bool pressed = false;
    };

    struct Look
    {
        QColor fill;
        QColor border; // invalid: no outline (hover and pressed looks)
        QString label;
        int labelX = 0;
    };

    static Look look(const State& state);
    static constexpr int Width = 95;
    static constexpr int Height = 22;
    static constexpr int LabelBaseline = 15;
    static inline const QColor LabelColour = QColor(0xFD, 0xFB, 0xFF);

    struct Item
    {
        QString text; // "-" for a separator
        bool enabled = true;
    };
    static QList<Item> menuItems(bool autoScan, const QString& group, const QString& nextScan);

    static inline const QString TurnOff = QStringLiteral("Turn Autoscanner Off");
    static inline const QString TurnOn = QStringLiteral("Turn Autoscanner On");
    static inline const QString EditSettings = QStringLiteral("Edit Autoscanner Settings");
    static inline const QString ShowLog = QStringLiteral("Scanner Log");
};
