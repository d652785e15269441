#include "store/LibraryData.h"

#include "store/DomainLibrary.h"
#include "store/Globals.h"

#include <cmath>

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
    d.alertMail = {Globals::alertMailHost,
                   QString::number(Globals::alertMailPort),
                   Globals::alertMailStartTls ? QStringLiteral("starttls") : QStringLiteral("tls"),
                   Globals::alertMailUser,
                   Globals::alertMailPassword,
                   Globals::alertMailSender};
    return d;
}
