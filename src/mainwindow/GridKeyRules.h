#pragma once

#include <QString>
#include <QStringList>

// The rules of the detail grids' keys and delete questions, free of widgets: type-ahead, the Tab
// walk inside an edited row, and the texts of the questions asked before rows are removed.
class GridKeyRules
{
public:
    // The grids as their questions name them.
    enum class Kind
    {
        Email,
        Login,
        Database,
        Dns,
        Subdomain
    };

    // Type-ahead over a grid's first column: keys typed at most a second apart (60 ticks of
    // 1/60 s) build one search text; every key counts, control keys included.
    struct TypeAhead
    {
        double tik = 0;
        QString buffer;

        // Adds key (typed at `ticks`) and returns the first row whose first cell begins with the
        // search text, ignoring case; -1 when none does.
        int feed(const QString& key, double ticks, const QStringList& firstColumn);
    };

    // The column Tab (or Shift+Tab) moves an edit to, in a row of `columns` walked columns whose
    // column 2 holds passwords when hasPasswordColumn; -1 when the edit stays where it is (the
    // hidden password column is never entered).
    static int tabTarget(int column, int columns, bool shift, bool hasPasswordColumn, bool passwordsShown);
    // The owner grid walks its eleven lines, wrapping at either end.
    static int ownerTabTarget(int row, bool shift);

    struct Question
    {
        QString message;
        QString explanation;
    };
    // The question of the Backspace key and of the minus button (their wordings differ on
    // purpose); count is the number of selected rows, entry the first column of the selected row.
    static Question backspaceQuestion(Kind kind, int count, const QString& entry);
    static Question minusQuestion(Kind kind, int count, const QString& entry);
};
