#pragma once

#include "mainwindow/ShownRecord.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

class dclistbox;
class DetailGridKeys;
class ModeTimer;
class qvryDomain;
class winMain;
struct GridTextFormat;

// The six grids of the detail pane: e-mails, logins and databases (with a password column) and
// the DNS servers, sub-domains and owner lines. Fills them from a record and writes every change
// back, as one packed text, into that same record and its domain row.
//
// The grids remember the ID of the record they were loaded from, and every write-back goes to
// the record with that ID, never to whatever the domain list has selected at that moment. A
// re-encode still waiting (after rows were dragged) is written to its own record before the
// grids are refilled or emptied.
class DetailGrids : public QObject
{
    Q_OBJECT

public:
    enum Grid
    {
        Emails,
        Logins,
        Databases,
        Dns,
        Subdomains,
        Owner
    };
    static constexpr int GridCount = 6;
    static constexpr int PasswordColumn = 2;
    static constexpr int OwnerLines = 11;

    explicit DetailGrids(winMain* window);

    winMain* window() const { return m_window; }
    // The grids' keys (type-ahead, Return, Backspace, Tab) and the removal of selected rows.
    DetailGridKeys* keys() const { return m_keys; }

    // Fills the six grids from d and enables them; later write-backs go to the record with d's ID.
    void load(const qvryDomain& d);
    // Empties and disables them: no domain is shown. The owner labels stay.
    void clear();

    // The ID of the record the grids show ("" when none).
    const QString& recordId() const { return m_shown.id(); }

    // The grid's whole text into its record field and domain row slot, and the unsaved-changes
    // flag set. Nothing is written while no record is shown.
    void writeBack(Grid grid);
    // The grid's packed text as its rows stand now (passwords from the password tags).
    QString gridText(Grid grid) const;
    // One row's values as the packed text holds them (the owner grid: its value alone).
    QStringList rowValues(Grid grid, int row) const;

    // Ends open cell edits and writes every waiting re-encode, all into the record shown so far.
    void finishPendingWork();
    // A cell of some grid is open for typing.
    bool isEditing() const;

    // Who asks for a new row. The "+" label under the grid marks the library changed for every
    // grid but the databases; File > New marks it for all of them and, coming from the menu,
    // gives the grid the keyboard focus first.
    enum class RowAddedBy
    {
        PlusLabel,
        NewCommand
    };
    // An empty row at the end, its first cell open for typing. Nothing is stored until something
    // is typed.
    void addRow(Grid grid, RowAddedBy by = RowAddedBy::PlusLabel);

    // Reordered rows: the grid's re-encode runs shortly after the list has moved them.
    void rowsReordered(Grid grid);
    // Writes every waiting re-encode now (to the record the grids were loaded from).
    void flushPendingReorders();

    // Password cells: one bullet per character while hidden, the clear value while shown. Puts
    // an open password editor into or out of password mode too.
    void setPasswordsShown(bool shown);
    // The real password of a credential grid row (its password tag).
    QString password(Grid grid, int row) const;
    void setPassword(Grid grid, int row, const QString& password);

    // Cell editing of every grid (what the window's Cell* events hand on).
    void cellGotFocus(Grid grid, int row, int column);
    void cellTextChange(Grid grid, int row, int column);
    void cellLostFocus(Grid grid, int row, int column);
    // Double-click: edits the cell; a hidden password asks to show passwords first.
    void cellDoubleClick(Grid grid, int row, int column);

    dclistbox* box(Grid grid) const;
    ModeTimer* reorderTimer(Grid grid) const; // null for the owner grid
    static const GridTextFormat& format(Grid grid);
    // The record field a grid keeps its text in.
    static QString& recordField(qvryDomain& d, Grid grid);
    static const QString& recordField(const qvryDomain& d, Grid grid);
    static bool hasPasswordColumn(Grid grid) { return grid == Emails || grid == Logins || grid == Databases; }
    // The columns that Tab and the type-ahead deal with (the e-mail grid's hidden fourth is not one).
    static int columnCount(Grid grid);

private:
    void fill(Grid grid, const QString& text);
    void storeText(Grid grid, const QString& text);
    // Whether two texts of the grid give the same rows.
    static bool sameContent(Grid grid, const QString& a, const QString& b);
    // What the record holds for the grid now ("" when it has gone).
    QString storedText(Grid grid);

    winMain* m_window;
    DetailGridKeys* m_keys;
    ShownRecord m_shown;
};
