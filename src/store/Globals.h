#pragma once

#include "platform/FileStamp.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>

class QTimer;

// The program-wide settings and a little program-wide state. Every part reads and writes
// these directly; the library file stores the settings, the window file the frame.
namespace Globals {

// Stored in the library file, in the order of its fields.
inline double currentVersion = 0.0;
inline bool checkForUpdate = false;
inline bool autoGetWhoIs = false;
inline double timeOutWait = 0.0;
inline bool iCalSync = false;
inline QString theCalendar;
inline QString alarmType;
inline QString alarmDays;
inline QString alarmSound;
inline QString alarmEmail;
inline bool restrictAccess = false;
inline QString restrictPassword; // salted PBKDF2 text once set or upgraded
inline QStringList DNS{QString()};    // element 0 stays empty
inline bool requireReLogin = false;
inline QString reLoginInterval;
inline QStringList logins{QString()}; // element 0 stays empty
inline bool playSounds = true;
inline bool autoScan = false;
inline qint64 autoScanMinutes = 0;
inline bool autoScanText = false;
inline QString autoScanTextNumber;
inline QString autoScanTextCarrier;
inline bool autoScanEmail = false;
inline QString autoScanEmailAddress;
// The user's own mail account for the alert e-mail; no account is built in.
inline QString alertMailHost;
inline qint64 alertMailPort = 465;
inline bool alertMailStartTls = false; // false: TLS from the first byte
inline QString alertMailUser;
inline QString alertMailPassword;
inline QString alertMailSender; // the From address; the user name when empty

// The main window's frame, stored in the window file.
inline qint64 mainX = 0;
inline qint64 mainY = 0;
inline qint64 mainWidth = 0;
inline qint64 mainHeight = 0;
inline qint64 splitterOffset = 0;

// Run-time state, never stored.
inline QTimer* tmrSendUpdate = nullptr; // the library watcher's timer
inline QDateTime prefModDate;           // the library file's date at our last read or write
// The library file as our last read or write left it (Absent: the read found none). Any other file
// in its place is another's save, whatever its date.
inline FileStamp prefFileStamp;
// A digest of that file's contents as read or written; empty when they are not known (the read
// could not read them as a library).
inline QByteArray prefFileDigest;
// The last contents a read here could read as a library, or a save here wrote: their digest and
// size. Kept when a later read finds a file it cannot read: those bytes back in the library's
// place, under any numbers, are the library as last read or saved here, no change of anyone's.
inline QByteArray prefFileLastDigest;
inline qint64 prefFileLastSize = 0;

// Puts every variable back to its value at program load (tests start from here).
void resetToStartValues();

// Gives a setting a new value; true when it was different, so the library has a change to save.
template <class T, class U> bool changeSetting(T& setting, const U& value)
{
    if (setting == value)
        return false;
    setting = value;
    return true;
}

// Row backgrounds for the current appearance, asked anew at every call.
QColor getGreyRowColor();
QColor getRedRowColor();
// True when the application is shown in a dark appearance.
bool isDarkAppearance();

} // namespace Globals
