#pragma once

#include "store/qvryDomain.h"

#include <QList>
#include <QString>
#include <QStringList>

class DomainLibrary;

// Everything the library file holds, as plain values: what the writer stores and what the
// reader found, before it is applied to the running program.
struct LibraryData
{
    QString versionText = QStringLiteral("3");
    double version = 3.0;

    bool checkForUpdate = false;
    bool autoGetWhoIs = false;
    double timeOutWait = 0.0;
    bool iCalSync = false;
    QString theCalendar;
    QString alarmType;
    QString alarmDays;
    QString alarmSound;
    QString alarmEmail;
    bool restrictAccess = false;
    QString restrictPassword;
    QList<qvryDomain> domains{qvryDomain{}}; // element 0 empty, as in DomainLibrary::myDomains
    QStringList DNS{QString()};
    bool requireReLogin = false;
    QString reLoginInterval;
    QString sortBy;
    QStringList logins{QString()};
    QStringList groupNames;
    QStringList groupIDs;
    bool showGroupSidebar = false;
    QString selectedGroup;
    bool playSounds = false;
    bool autoScan = false;
    qint64 autoScanMinutes = 0;
    bool autoScanText = false;
    QString autoScanTextNumber;
    QString autoScanTextCarrier;
    bool autoScanEmail = false;
    QString autoScanEmailAddress;
    // The alert mail account, in this order: host, port, "starttls" or "tls", user, password,
    // sender. Stored enciphered after the last field; empty in files that predate it.
    QStringList alertMail;
    // Why bytes after the last setting could not be read as the alert mail account ("" when
    // they could, or when there were none). The rest of the file is read all the same.
    QString alertMailProblem;

    // Files below 1.9 stop after the records: no shortcut lists, groups or list state.
    bool hasFullLayout() const { return version >= 1.9; }
    bool below21() const;
    bool below30() const { return version < 3.0; }

    // The current settings (Globals) and the library's records, groups and list state.
    static LibraryData fromCurrent(const DomainLibrary& library);
};
