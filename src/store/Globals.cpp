/*
 * Restores the program-wide settings and run-time state to their load-time values, and picks row
 * background colours from the application palette. The colour functions call isDarkAppearance on
 * every use and keep nothing, so they follow a palette change at once.
 */
#include "store/Globals.h"

#include <QGuiApplication>
#include <QPalette>

namespace Globals {

void resetToStartValues()
{
    currentVersion = 0.0;
    checkForUpdate = false;
    autoGetWhoIs = false;
    timeOutWait = 0.0;
    iCalSync = false;
    theCalendar.clear();
    alarmType.clear();
    alarmDays.clear();
    alarmSound.clear();
    alarmEmail.clear();
    restrictAccess = false;
    restrictPassword.clear();
    // DNS and logins go back to one empty element, not to an empty list, so element 0 stays the
    // unused slot.
    DNS = QStringList{QString()};
    requireReLogin = false;
    reLoginInterval.clear();
    logins = QStringList{QString()};
    playSounds = true;
    autoScan = false;
    autoScanMinutes = 0;
    autoScanText = false;
    autoScanTextNumber.clear();
    autoScanTextCarrier.clear();
    autoScanEmail = false;
    autoScanEmailAddress.clear();
    alertMailHost.clear();
    alertMailPort = 465;
    alertMailStartTls = false;
    alertMailUser.clear();
    alertMailPassword.clear();
    alertMailSender.clear();
    mainX = mainY = mainWidth = mainHeight = splitterOffset = 0;
    prefModDate = QDateTime();
    prefFileStamp = FileStamp();
    prefFileDigest.clear();
    prefFileLastDigest.clear();
    prefFileLastSize = 0;
}

// The cut at 128 is the middle of the 0 to 255 lightness scale; a window colour of exactly 128
// counts as light.
bool isDarkAppearance()
{
    // Qt 6.4 has no colour-scheme query: a dark window colour means a dark appearance.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

QColor getGreyRowColor()
{
    return isDarkAppearance() ? QColor(0x26, 0x2F, 0x3D) : QColor(0xDE, 0xDF, 0xE4);
}

QColor getRedRowColor()
{
    return isDarkAppearance() ? QColor(0x3F, 0x0F, 0x14) : QColor(0xFB, 0xD1, 0xCB);
}

} // namespace Globals
