/*
 * Holds the widget-free key rules of the detail grids: type-ahead search over a grid's first
 * column, Tab and Shift+Tab moves that wrap at either end, and the texts of the questions asked
 * before rows are removed. TypeAhead keeps the time of its last key and its search text between
 * calls, so one object has to be fed every key of a grid in order. Each question builder picks a
 * singular text naming the entry, or a plural one naming the count.
 */
#include "mainwindow/GridKeyRules.h"

namespace
{

constexpr double TicksPerPause = 60; // one second
constexpr int OwnerLastRow = 10;

const QString Remove = QStringLiteral("Are you sure you want to permanently remove the ");

} // namespace

int GridKeyRules::TypeAhead::feed(const QString& key, double ticks, const QStringList& firstColumn)
{
    // Only a gap of more than 60 ticks starts a new search. For example, "a" at 100 and "b" at 150
    // search for "ab"; a "c" at 220 restarts with "c".
    if (ticks - tik > TicksPerPause)
        buffer.clear();
    // Every key resets the clock, so steady typing keeps extending one search.
    tik = ticks;
    buffer += key;
    for (int row = 0; row < firstColumn.size(); ++row) {
        const QString& cell = firstColumn.at(row);
        // Cells shorter than the search text cannot match. The first matching row wins, so
        // duplicates further down are never chosen.
        if (cell.size() >= buffer.size() && QStringView(cell).left(buffer.size()).compare(buffer, Qt::CaseInsensitive) == 0)
            return row;
    }
    // The buffer stays as it is, so a search that found nothing keeps failing until a pause clears
    // it.
    return -1;
}

int GridKeyRules::tabTarget(int column, int columns, bool shift, bool hasPasswordColumn, bool passwordsShown)
{
    // An edit outside the walked columns stays where it is.
    if (column < 0 || column >= columns)
        return -1;
    // Tab wraps from the last column to the first and Shift+Tab the other way. For example, with 4
    // columns, Tab from 3 gives 0.
    const int target = shift ? (column == 0 ? columns - 1 : column - 1) : (column == columns - 1 ? 0 : column + 1);
    // The hidden password column blocks the move instead of being skipped. Tab from column 1, or
    // Shift+Tab from column 3, leaves the edit in place.
    if (hasPasswordColumn && target == 2 && !passwordsShown)
        return -1;
    return target;
}

int GridKeyRules::ownerTabTarget(int row, bool shift)
{
    // Rows run 0 to 10. Shift+Tab from 0, or from any negative row, goes to 10; Tab from 10 or
    // beyond goes to 0.
    if (shift)
        return row <= 0 ? OwnerLastRow : row - 1;
    return row >= OwnerLastRow ? 0 : row + 1;
}

GridKeyRules::Question GridKeyRules::backspaceQuestion(Kind kind, int count, const QString& entry)
{
    const QString n = QString::number(count);
    // A count of 0 or 1 uses the singular text, which names the entry.
    const bool many = count > 1;
    switch (kind) {
    case Kind::Email:
        // An e-mail row asks the minus button's question for both keys.
        return minusQuestion(kind, count, entry);
    case Kind::Login:
        return many ? Question{Remove + n + " Login entries?", "This will remove the Login entries and cannot be done."}
                    : Question{Remove + entry + " Login entry?", "This will remove the Login entry and cannot be undone."};
    case Kind::Database:
        return many ? Question{Remove + n + " Database entries?",
                               "This will remove the Database entries and cannot be done."}
                    : Question{Remove + entry + " Database entry?",
                               "This will remove the Database entry and cannot be undone."};
    case Kind::Dns:
        return many ? Question{Remove + n + " DNS entries?", "This will remove these DNS entries and cannot be done."}
                    : Question{Remove + entry + " DNS entry?", "This will remove the DNS entry and cannot be undone."};
    case Kind::Subdomain:
        // Subdomain, like any other value, uses the texts after the switch.
        break;
    }
    // The singular text puts the word "subdomain" before the entry, unlike the other grids' texts.
    return many ? Question{Remove + n + " subdomains?", "This will remove these subdomain entries and cannot be done."}
                : Question{Remove + "subdomain " + entry + "?",
                           "This will remove the subdomain entry and cannot be undone."};
}

GridKeyRules::Question GridKeyRules::minusQuestion(Kind kind, int count, const QString& entry)
{
    const QString n = QString::number(count);
    const bool many = count > 1;
    switch (kind) {
    case Kind::Email:
        return many ? Question{Remove + n + " selected email addresses?",
                               "This will remove username and password info for these emails and cannot be done."}
                    : Question{Remove + "email " + entry + "?",
                               "This will remove username and password info for this email and cannot be done."};
    case Kind::Login:
        return many ? Question{Remove + n + " selected Login entries?",
                               "This will remove these Login entries and cannot be done."}
                    : Question{Remove + entry + " Login entry?", "This will remove the Login entry and cannot be done."};
    case Kind::Database:
        return many ? Question{Remove + n + " selected Database entries?",
                               "This will remove these Database entries and cannot be done."}
                    : Question{Remove + entry + " Database entry?",
                               "This will remove the Database entry and cannot be done."};
    case Kind::Dns:
        return many ? Question{Remove + n + " selected DNS entries?",
                               "This will remove these DNS entries and cannot be done."}
                    : Question{Remove + entry + " DNS entry?", "This will remove the DNS entry and cannot be done."};
    case Kind::Subdomain:
        break;
    }
    return many ? Question{Remove + n + " selected subdomains?",
                           "This will remove these subdomain entries and cannot be done."}
                : Question{Remove + "subdomain " + entry + "?", "This will remove the subdomain entry and cannot be done."};
}
