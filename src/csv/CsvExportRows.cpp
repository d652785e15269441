/*
 * Builds one CsvExport::Row per list line, top to bottom, reading the visible cell text for most
 * fields and the cell tag, as a string, for logins, subdomains, owner and databases.
 */
#include "csv/CsvExportRows.h"

#include "domain/DomainRow.h"
#include "platform/ListBox.h"

QList<CsvExport::Row> CsvExportRows::rowsOf(const ListBox& domains)
{
    QList<CsvExport::Row> rows;
    rows.reserve(domains.ListCount());
    for (int r = 0; r < domains.ListCount(); ++r) {
        auto tag = [&](int t) { return domains.CellTag(r, t).toString(); };
        // The values follow Row's member order, since aggregate initialization assigns them by
        // position.
        rows.append(CsvExport::Row{domains.Cell(r, DomainRow::Name),
                                   domains.Cell(r, DomainRow::FtpServer),
                                   domains.Cell(r, DomainRow::FtpUser),
                                   domains.Cell(r, DomainRow::FtpPassword),
                                   domains.Cell(r, DomainRow::Registrar),
                                   domains.Cell(r, DomainRow::Expiry),
                                   domains.Cell(r, DomainRow::Emails),
                                   domains.Cell(r, DomainRow::Notes),
                                   tag(DomainRow::Logins),
                                   tag(DomainRow::Subdomains),
                                   domains.Cell(r, DomainRow::Dns),
                                   tag(DomainRow::Owner),
                                   tag(DomainRow::Databases),
                                   domains.Cell(r, DomainRow::GroupId)});
    }
    return rows;
}
