/*
 * Builds the plain-value snapshot of the library from the running program's settings and the open
 * library, and checks at build time that the LibraryFields table is consistent. A row whose member
 * type does not suit its form, whose role disagrees with its contents or name, or whose Since goes
 * back, stops the build through the static_assert.
 */
#include "store/LibraryData.h"

#include "store/DomainLibrary.h"
#include "store/Globals.h"

#include <cmath>

namespace {

template <class T> constexpr bool holds(const LibraryField& field)
{
    return std::holds_alternative<T>(field.member);
}

// The list of fields holds together: each field's member is of the type its form stores, only
// the settings have names, the domains, groups and shortcuts (and only they) are compared by their
// own rules, and fields come in the order the file grew.
consteval bool fieldsHoldTogether()
{
    using Form = LibraryField::Form;
    using Role = LibraryField::Role;
    auto since = LibraryField::Since::EveryVersion;
    // Since may only stay or rise from row to row, so fields of later layouts never come before
    // earlier ones.
    for (const LibraryField& field : LibraryFields) {
        bool typed = false;
        bool contents = false;
        // Int32 fields are held as qint64 members; the groups have no single member (names and IDs
        // are two lists), hence monostate.
        switch (field.form) {
        case Form::VersionText:
            typed = holds<QString LibraryData::*>(field) && field.role == Role::Layout;
            break;
        case Form::Reserved:
            typed = holds<std::monostate>(field) && field.role == Role::Layout;
            break;
        case Form::Boolean:
            typed = holds<bool LibraryData::*>(field);
            break;
        case Form::Double:
            typed = holds<double LibraryData::*>(field);
            break;
        case Form::Int32:
            typed = holds<qint64 LibraryData::*>(field);
            break;
        case Form::Text:
        case Form::EncipheredText:
        case Form::EncipheredBlock:
            typed = holds<QString LibraryData::*>(field);
            break;
        case Form::AlertMail:
            typed = holds<QStringList LibraryData::*>(field);
            break;
        case Form::Records:
            typed = holds<QList<qvryDomain> LibraryData::*>(field);
            contents = true;
            break;
        case Form::DnsList:
        case Form::LoginList:
            typed = holds<QStringList LibraryData::*>(field);
            contents = true;
            break;
        case Form::Groups:
            typed = holds<std::monostate>(field);
            contents = true;
            break;
        }
        // Fails on a wrong member type, a Contents role on a non-content form or the reverse, a
        // Setting without a name or a non-setting with one, or an earlier Since than the row
        // before.
        if (!typed || contents != (field.role == Role::Contents)
            || (field.role == Role::Setting) != (field.name != nullptr) || field.since < since)
            return false;
        since = field.since;
    }
    return true;
}
static_assert(fieldsHoldTogether());

} // namespace

// 2.09999999 gives 20999.9999, rounded to 21000, so 2.1: not below; 2.0999 gives 20999, so below.
bool LibraryData::below21() const
{
    // Compared at four decimal places, so 2.09999999 still counts as 2.1.
    return std::round(version * 10000.0) / 10000.0 < 2.1;
}

LibraryData LibraryData::fromCurrent(const DomainLibrary& library)
{
    LibraryData d;
    // The file always has the current layout, so its version text is never below 3.
    d.version = qMax(Globals::currentVersion, 3.0);
    d.versionText = QString::number(d.version, 'g', 15);
    d.checkForUpdate = Globals::checkForUpdate;
    d.autoGetWhoIs = Globals::autoGetWhoIs;
    d.timeOutWait = Globals::timeOutWait;
    d.iCalSync = Globals::iCalSync;
    d.theCalendar = Globals::theCalendar;
    d.alarmType = Globals::alarmType;
    d.alarmDays = Globals::alarmDays;
    d.alarmSound = Globals::alarmSound;
    d.alarmEmail = Globals::alarmEmail;
    d.restrictAccess = Globals::restrictAccess;
    d.restrictPassword = Globals::restrictPassword;
    d.domains = library.myDomains;
    d.DNS = Globals::DNS;
    d.requireReLogin = Globals::requireReLogin;
    d.reLoginInterval = Globals::reLoginInterval;
    d.sortBy = library.sortBy;
    d.logins = Globals::logins;
    d.groupNames = library.domainGroups;
    d.groupIDs = library.domainGroupIDs;
    d.showGroupSidebar = library.showGroupSidebar;
    d.selectedGroup = library.selectedGroup;
    d.playSounds = Globals::playSounds;
    d.autoScan = Globals::autoScan;
    d.autoScanMinutes = Globals::autoScanMinutes;
    d.autoScanText = Globals::autoScanText;
    d.autoScanTextNumber = Globals::autoScanTextNumber;
    d.autoScanTextCarrier = Globals::autoScanTextCarrier;
    d.autoScanEmail = Globals::autoScanEmail;
    d.autoScanEmailAddress = Globals::autoScanEmailAddress;
    // The port is written in decimal and the TLS choice as "starttls" when set, otherwise "tls".
    d.alertMail = {Globals::alertMailHost,
                   QString::number(Globals::alertMailPort),
                   Globals::alertMailStartTls ? QStringLiteral("starttls") : QStringLiteral("tls"),
                   Globals::alertMailUser,
                   Globals::alertMailPassword,
                   Globals::alertMailSender};
    return d;
}
