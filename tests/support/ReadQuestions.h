#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

class TempHome;

// What the library reader may be asking at start, and the files in a temporary HOME that make it
// ask: the questions during which the library in memory is not yet the file's.
enum class OpenQuestion
{
    Conversion, // older data converted: delete the old folder?
    Login,      // the access lock's login window (the password is "Secret")
    Unreadable, // the library file cannot be read: keep working read-only or start anew?
    PartlyRead  // part of the library file cannot be read
};
Q_DECLARE_METATYPE(OpenQuestion)

// A library file as another computer would have saved it, with one domain; the access lock's
// password is "Secret". Online: the start after its read checks for an update and runs the
// automatic WHOIS update of the domain.
QByteArray libraryWith(const QString& name, bool locked, bool online = false);

// Writes what makes the next start ask question into home. The conversion writes the library
// file itself when the program starts; the other questions find theirs in place. Online: the
// data read asks for the update check at start and, where it holds a domain, for its automatic
// WHOIS update (not the unreadable file, which has no settings).
void prepareOpenQuestion(const TempHome& home, OpenQuestion question, bool online = false);
