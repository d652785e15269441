#pragma once

#include "mainwindow/DetailGrids.h"
#include "mainwindow/GridKeyRules.h"

#include <QObject>

#include <array>
#include <functional>

// The keys of the detail grids. With the grid focused and no cell open: type-ahead over the
// first column, Return edits the current row, Backspace (or Delete) removes the selected rows
// after a question. In an open cell: Tab and Shift+Tab walk the row (the owner grid walks its
// lines), never into a hidden password column.
class DetailGridKeys : public QObject
{
    Q_OBJECT

public:
    explicit DetailGridKeys(DetailGrids* grids);

    // The grids' KeyDown and CellKeyDown: true when the key was dealt with.
    bool keyDown(DetailGrids::Grid grid, const QString& key);
    bool cellKeyDown(DetailGrids::Grid grid, int row, int column, const QString& key);

    // Asks the question, then removes the selected rows and writes the grid back; true when the
    // rows went. No question is asked while no row is selected.
    bool removeSelected(DetailGrids::Grid grid, const GridKeyRules::Question& question);
    // The "-" label under a grid: the same removal, asked in the label's own words.
    void removeWithMinus(DetailGrids::Grid grid);
    static GridKeyRules::Kind kind(DetailGrids::Grid grid);

    // Test seam: whether Shift is held at this moment (a Tab's direction is read live).
    std::function<bool()> shiftHeld;

private:
    // A row a delete question names: where it stood and what it held.
    struct NamedRow
    {
        int row;
        QStringList values;
    };
    // The rows of the grid that hold what the named rows held, in the named rows' order.
    QList<int> rowsStillHolding(DetailGrids::Grid grid, const QList<NamedRow>& named) const;
    void editWholeText(DetailGrids::Grid grid, int row, int column);

    DetailGrids* m_grids;
    std::array<GridKeyRules::TypeAhead, DetailGrids::GridCount> m_typeAhead;
};
