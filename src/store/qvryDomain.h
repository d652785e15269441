#pragma once

#include <QString>
#include <QtGlobal>

// One internet domain of the user's library. A plain record: a new one has every text empty,
// both flags false and sortOrder 0; whoever makes one fills in what it needs.
class qvryDomain
{
public:
    QString name;
    QString ftpLogin;
    QString ftpServer;
    QString ftpPass;         // plain here; the library file enciphers the whole records text
    QString registrar;
    QString expiration;      // any text the user or WHOIS gave
    QString emails;          // entries joined by "<--==-->", columns by "|"
    QString notes;           // line breaks stored as "<CR>"
    QString horSliderOffset; // height of the notes area in the detail pane, decimal
    QString DNS;             // entries joined by "[.DNS.]"
    QString logins;          // like emails
    QString subdomains;      // entries joined by "[.SUBD.]"
    QString owner;           // lines joined by "[.OWN.]"
    bool active = false;
    QString group;           // ID of the one group the domain is in; empty for none
    QString id;
    QString DB;              // like emails
    qint64 sortOrder = 0;    // position in the custom order
    bool autoUpdate = false; // takes part in the automatic WHOIS update

    bool operator==(const qvryDomain&) const = default;
};
