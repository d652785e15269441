#pragma once

#include "csv/CsvExport.h"

class ListBox;

// The domain list's rows as the exports read them: the one piece of the export that needs the list.
class CsvExportRows
{
public:
    // The rows of the domain list, top to bottom.
    static QList<CsvExport::Row> rowsOf(const ListBox& domains);
};
