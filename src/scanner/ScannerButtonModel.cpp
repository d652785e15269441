/*
 * Derives the scanner button's colours, label and menu entries purely from a State value, with no
 * widget access. The window can then repaint or rebuild the menu from its flags alone.
 */
#include "scanner/ScannerButtonModel.h"

ScannerButtonModel::Look ScannerButtonModel::look(const State& s)
{
    Look l;
    l.label = s.autoScan ? QStringLiteral("Autoscan On") : QStringLiteral("Autoscan Off");
    // The label's left offset differs by one pixel between the On and Off texts.
    l.labelX = s.autoScan ? 11 : 10;
    // Hover takes precedence over pressed and over every scan state. Both of these return before a
    // border is set, so their outline stays invalid.
    if (s.hover) {
        l.fill = QColor(0x06, 0x27, 0x5C);
        return l;
    }
    if (s.pressed) {
        l.fill = QColor(0x43, 0x42, 0x43);
        return l;
    }
    // An active autoscan with log entries takes the outage fill ahead of the appearance-based
    // fill. With autoscan off, log entries do not change the fill.
    if (s.autoScan && !s.logEmpty)
        l.fill = QColor(0x5A, 0x00, 0x00);
    else if (s.autoScan)
        l.fill = s.dark ? QColor(0x05, 0x34, 0x92) : QColor(0x23, 0x5C, 0xA2);
    else
        l.fill = s.dark ? QColor(0x06, 0x13, 0x2F) : QColor(0x52, 0x61, 0x6D);
    l.border = s.dark ? QColor(0xAA, 0xD5, 0xEE) : QColor(0x11, 0x14, 0x16);
    return l;
}

QList<ScannerButtonModel::Item> ScannerButtonModel::menuItems(bool autoScan,
                                                              const QString& group,
                                                              const QString& nextScan)
{
    QList<Item> items;
    if (autoScan) {
        // The first item is a disabled caption naming the group and the countdown text, for
        // example "Scanning Group Main in 0:04:59".
        items.append({QStringLiteral("Scanning Group ") + group + QLatin1Char(' ') + nextScan, false});
        items.append({TurnOff, true});
    } else {
        items.append({QStringLiteral("Monitor Domains for Uptime"), false});
        items.append({TurnOn, true});
    }
    // "-" is the separator marker that Item describes.
    items.append({QStringLiteral("-"), false});
    items.append({EditSettings, true});
    items.append({ShowLog, true});
    return items;
}
