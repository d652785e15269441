#pragma once

#include "platform/ListBoxModel.h"
#include "store/qvryDomain.h"

#include <QDate>

class ListBox;

// The domain list's row: twelve cells (only the name is shown) and nine cell tags carrying a
// copy of the record, so the detail pane, grids and lookups can work from the selected rows.
// Cell tag 8 is the record's index in myDomains; 0 or less means the row has no record.
class DomainRow
{
public:
    // clang-format off
    enum Cell { Name = 0, FtpServer, FtpUser, FtpPassword, Registrar, Expiry, Emails, Notes, SliderOffset, Dns,
                GroupId, CustomPosition, CellCount };
    enum Tag { Logins = 0, Subdomains, Owner, Databases, Status, ExpiredMark, Unused, DomainId, RecordIndex,
               TagCount };
    // clang-format on

    // The full row the refill builds from record `index`. The expired mark is set when the expiry
    // day is `today` or earlier (the day counts from its start), today being the local date now.
    static ListBoxRow build(const qvryDomain& record, int index, const QDate& today);
    // The short row a new domain gets: name, FTP server, slider offset, group, ID and index.
    static ListBoxRow buildNew(const qvryDomain& record, int index);

    // Reading rules: only "Inactive" is inactive, only "expired" is expired (ignoring case).
    static bool isInactive(const ListBoxRow& row);
    static bool isExpired(const ListBoxRow& row);
    static int recordIndex(const ListBoxRow& row);
    static bool isInactive(const ListBox& box, int row);
    static bool isExpired(const ListBox& box, int row);
    static int recordIndex(const ListBox& box, int row);
    static QString id(const ListBox& box, int row);

    static QString statusText(bool active);
};
