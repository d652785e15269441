#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A list edited in a sheet while the library's own copy may change underneath it (another
// computer's save read meanwhile). What the user did in the sheet (rows added, removed, renamed
// or moved) is applied onto the list the library holds now; an entry the user left alone keeps
// what the library now says of it: there, renamed or removed.
class ShortcutListMerge
{
public:
    // One row of the sheet as the user left it.
    struct Row
    {
        int opened; // its index in the list the sheet opened with; -1 for a row the user added
        QString text;
    };

    // The list to keep: `current` with the user's edits of `opened` applied. Where both hold the
    // same entries they stand in the user's order if the user moved rows, else in the library's;
    // an entry only one side has follows the entry it came after on that side. Rows left as
    // they opened give `current` itself.
    static QStringList onto(const QStringList& opened, const QList<Row>& rows, const QStringList& current);
};
