#pragma once

#include <QString>

// What File > New does, which follows the user's attention: with exactly one domain selected it
// adds a row to the detail grid being worked in, otherwise (and on the Notes and Owner pages) a
// domain. The menu caption is made from the same decision, so it always names the action.
class DomainNewCommand
{
public:
    enum class Target
    {
        Domain,
        EmailRow,
        LoginRow,
        SubdomainRow,
        DnsRow,
        DatabaseRow,
        Nothing
    };

    // selectedDomains: rows selected in the domain list; emailFocus: the e-mail grid has the
    // focus; emailEditColumn: the column being edited in it (-1 none); page: the detail tab shown
    // (0 Notes, 1 Logins, 2 Subdomains, 3 DNS, 4 Owner, 5 DB).
    static Target target(int selectedDomains, bool emailFocus, int emailEditColumn, int page);
    static QString caption(Target target);
};
