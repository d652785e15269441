/*
 * Decides what File > New creates and gives the menu caption for that choice. target checks in a
 * fixed order: first how many domains are selected, then the e-mail grid, then the page shown.
 * caption reads only that result.
 */
#include "mainwindow/DomainNewCommand.h"

DomainNewCommand::Target DomainNewCommand::target(int selectedDomains, bool emailFocus, int emailEditColumn, int page)
{
    // Zero domains and several domains both lead to a new domain.
    if (selectedDomains != 1)
        return Target::Domain;
    // The e-mail grid sits outside the tab panel, so it wins whatever page is shown.
    if (emailFocus || (emailEditColumn >= 0 && emailEditColumn <= 2))
        return Target::EmailRow;
    // This point is reached only with one domain selected and the e-mail grid neither focused nor
    // editing columns 0 to 2. For example, target(1, false, 3, 2) arrives here and returns
    // SubdomainRow, captioned "New Subdomain".
    switch (page) {
    case 0: return Target::Domain;
    case 1: return Target::LoginRow;
    case 2: return Target::SubdomainRow;
    case 3: return Target::DnsRow;
    case 4: return Target::Domain; // the owner grid has fixed rows
    case 5: return Target::DatabaseRow;
    // A page outside 0 to 5 gives Nothing, whose caption still reads "New Domain".
    default: return Target::Nothing;
    }
}

QString DomainNewCommand::caption(Target target)
{
    switch (target) {
    case Target::EmailRow: return QStringLiteral("New Email Address");
    case Target::LoginRow: return QStringLiteral("New Login");
    case Target::SubdomainRow: return QStringLiteral("New Subdomain");
    case Target::DnsRow: return QStringLiteral("New DNS Entry");
    case Target::DatabaseRow: return QStringLiteral("New Database Entry");
    case Target::Domain:
    case Target::Nothing: break;
    }
    return QStringLiteral("New Domain");
}
