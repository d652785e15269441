/*
 * Handles keys in the detail pane's grids: type-ahead selection, Return to edit a cell with its
 * text selected, Backspace or minus to remove the selected rows after a question, and Tab to move
 * between cells. keyDown and cellKeyDown are the entry points. Each grid keeps its own type-ahead
 * state in m_typeAhead. Questions and tab targets come from GridKeyRules, picked by kind().
 * Because the grid may be refilled while a removal question is open, removeSelected records the
 * chosen rows' values and afterwards finds them again through rowsStillHolding before removing
 * them and writing the grid back.
 */
#include "mainwindow/DetailGridKeys.h"

#include "controls/dclistbox.h"
#include "mainwindow/DomainListController.h"
#include "mainwindow/winMain.h"
#include "platform/Clock.h"
#include "platform/UserMessages.h"

#include <QGuiApplication>
#include <QLineEdit>

namespace
{

// Keys arrive as text and are compared with these one-character strings.
const QString Return = QString(QChar(13));
const QString Backspace = QString(QChar(8));
const QString Tab = QString(QChar(9));

double ticksNow()
{
    // Ticks of 1/60 s: milliseconds × 60 / 1000, so 1000 ms gives 60 ticks; the type-ahead is
    // timed in these units.
    return double(Clock::instance().now().toMSecsSinceEpoch()) * 60.0 / 1000.0;
}

} // namespace

DetailGridKeys::DetailGridKeys(DetailGrids* grids) : QObject(grids), m_grids(grids)
{
    shiftHeld = [] {
        // Both the queried and the cached modifiers are OR'd, so Shift counts when either reports
        // it.
        return (QGuiApplication::queryKeyboardModifiers() | QGuiApplication::keyboardModifiers())
            .testFlag(Qt::ShiftModifier);
    };
}

GridKeyRules::Kind DetailGridKeys::kind(DetailGrids::Grid grid)
{
    switch (grid) {
    case DetailGrids::Emails:
        return GridKeyRules::Kind::Email;
    case DetailGrids::Logins:
        return GridKeyRules::Kind::Login;
    case DetailGrids::Databases:
        return GridKeyRules::Kind::Database;
    case DetailGrids::Dns:
        return GridKeyRules::Kind::Dns;
    case DetailGrids::Subdomains:
    // Owner also falls through to Subdomain; keyDown and cellKeyDown handle the Owner grid before
    // any kind is needed.
    case DetailGrids::Owner:
        break;
    }
    return GridKeyRules::Kind::Subdomain;
}

void DetailGridKeys::editWholeText(DetailGrids::Grid grid, int row, int column)
{
    dclistbox* list = m_grids->box(grid);
    list->Edit(row, column);
    // Selecting all the text makes typing replace the value; no editor means nothing is selected.
    if (QLineEdit* editor = list->ActiveCell())
        editor->setSelection(0, int(editor->text().size()));
}

bool DetailGridKeys::keyDown(DetailGrids::Grid grid, const QString& key)
{
    dclistbox* list = m_grids->box(grid);
    // A key the open cell editor let through (Return that ends the edit) is the editor's.
    if (list->isEditing())
        return true;
    if (grid == DetailGrids::Owner) {
        // Eleven fixed lines: no type-ahead and no deletion, Return edits the value.
        if (list->ListIndex() < 0 || key != Return)
            return false;
        editWholeText(grid, list->ListIndex(), 1);
        return true;
    }

    // The first column is read afresh on each key because the rows may have changed since the last
    // one.
    QStringList firstColumn;
    for (int row = 0; row < list->ListCount(); ++row)
        firstColumn.append(list->Cell(row, 0));
    const int found = m_typeAhead[grid].feed(key, ticksNow(), firstColumn);
    // A key the type-ahead matched is consumed there and is not also treated as Return or
    // Backspace.
    if (found >= 0) {
        list->setListIndex(found);
        list->setScrollPosition(found);
        return true;
    }

    const int current = list->ListIndex();
    // With no row selected, Return and Backspace are left unhandled.
    if (current < 0)
        return false;
    if (key == Return) {
        editWholeText(grid, current, 0);
        return true;
    }
    if (key != Backspace)
        return false;
    // The key counts as handled whatever the answer is.
    removeSelected(grid, GridKeyRules::backspaceQuestion(kind(grid), list->returnSelectionCount(), list->Cell(current, 0)));
    return true;
}

QList<int> DetailGridKeys::rowsStillHolding(DetailGrids::Grid grid, const QList<NamedRow>& named) const
{
    // Each named row where it stood when it still holds the same there, otherwise the first other
    // row that holds the same; a row is taken once.
    const int count = m_grids->box(grid)->ListCount();
    QList<QStringList> values;
    values.reserve(count);
    for (int row = 0; row < count; ++row)
        values.append(m_grids->rowValues(grid, row));
    // taken gives two identical named rows two distinct rows. Example: named row 1 holds [a] and
    // row 3 holds [b], and the grid is now [a],[x],[b]. Row 1 no longer holds [a], so row 0 is
    // found. Row 3 is out of range, so row 2 is found. The result is [0,2].
    QList<bool> taken(count, false);
    QList<int> rows;
    for (const NamedRow& n : named) {
        int found = n.row < count && !taken[n.row] && values[n.row] == n.values ? n.row : -1;
        for (int row = 0; found < 0 && row < count; ++row)
            if (!taken[row] && values[row] == n.values)
                found = row;
        if (found >= 0) {
            taken[found] = true;
            rows.append(found);
        }
    }
    return rows;
}

bool DetailGridKeys::removeSelected(DetailGrids::Grid grid, const GridKeyRules::Question& question)
{
    dclistbox* list = m_grids->box(grid);
    if (list->SelCount() == 0)
        return false;
    // The question names these rows of this record. While it is open the library may be read
    // again and the grid filled afresh: the answer then finds its rows by what they hold.
    const QString recordId = m_grids->recordId();
    // The selected rows' positions and values are recorded before the modal question, while they
    // are still the ones the question names.
    QList<NamedRow> named;
    for (int row = 0; row < list->ListCount(); ++row)
        if (list->Selected(row))
            named.append({row, m_grids->rowValues(grid, row)});
    UserMessages::beep();
    const QString answer = UserMessages::ask(m_grids->window(), question.message, question.explanation,
                                             {QStringLiteral("&Delete"), QStringLiteral("Cancel")}, 0, 1);
    // Any answer but Delete, closing the dialog included, removes nothing.
    if (answer.compare(QLatin1String("&Delete"), Qt::CaseInsensitive) != 0)
        return false;
    // An open cell editor is closed before the rows change under it.
    list->closeOpenEditor(true);
    // The domain asked about is shown again when something else took its place meanwhile (the
    // lock shows no domain, a re-read may select another): the answer is about that domain.
    winMain* window = m_grids->window();
    // While the window is locked no domain is selected again; recordShown then stays false and
    // nothing is removed.
    if (m_grids->recordId() != recordId && !window->isLocked())
        window->domainList()->selectIds({recordId});
    const bool recordShown = m_grids->recordId() == recordId;
    const QList<int> rows = recordShown ? rowsStillHolding(grid, named) : QList<int>();
    if (!rows.isEmpty()) {
        // The selection is replaced by exactly the rows found, so RemoveAllSelected takes only
        // those; writeBack then stores the grid.
        list->SelectOnly(rows);
        list->RemoveAllSelected();
        list->viewport()->update();
        m_grids->writeBack(grid);
    }
    // Example: three rows were named and one was found, so two are missing; the message says "2 of
    // the entries…" under "Not Every Entry Was Removed".
    const qsizetype missing = named.size() - rows.size();
    if (missing > 0) {
        const QString which = named.size() == 1 ? QStringLiteral("the entry you chose is no longer there as it was.")
                              : missing == 1    ? QStringLiteral("one of the entries you chose is no longer there as "
                                                                 "it was.")
                                                : QStringLiteral("%1 of the entries you chose are no longer there as "
                                                                 "they were.")
                                                   .arg(missing);
        const QString why = recordShown
                                ? QStringLiteral("The entries shown changed while you were asked (the library was "
                                                 "read again), and ")
                                      + which
                                : window->library().indexOfId(recordId) == 0
                                ? QStringLiteral("The domain of the entries you chose is no longer in the library "
                                                 "(the library was read again).")
                                : QStringLiteral("The domain of the entries you chose is no longer shown in the "
                                                 "list.");
        UserMessages::show(window,
                           rows.isEmpty() ? QStringLiteral("Nothing Was Removed")
                                          : QStringLiteral("Not Every Entry Was Removed"),
                           why
                               + (rows.isEmpty() ? QStringLiteral(" Nothing was removed.")
                                                 : QStringLiteral(" The others were removed.")),
                           UserMessages::Kind::Warning);
    }
    return !rows.isEmpty();
}

void DetailGridKeys::removeWithMinus(DetailGrids::Grid grid)
{
    dclistbox* list = m_grids->box(grid);
    const int first = list->ListIndex();
    if (first < 0)
        return;
    // Minus differs from Backspace only in the question's wording; the removal path is the same.
    removeSelected(grid, GridKeyRules::minusQuestion(kind(grid), list->returnSelectionCount(), list->Cell(first, 0)));
}

bool DetailGridKeys::cellKeyDown(DetailGrids::Grid grid, int row, int column, const QString& key)
{
    if (key != Tab)
        return false;
    // Shift is read once, when the key arrives.
    const bool shift = shiftHeld();
    if (grid == DetailGrids::Owner) {
        editWholeText(grid, GridKeyRules::ownerTabTarget(row, shift), 1);
        return true;
    }
    const int target = GridKeyRules::tabTarget(column, DetailGrids::columnCount(grid), shift,
                                               DetailGrids::hasPasswordColumn(grid),
                                               m_grids->window()->showPasswords);
    // A target of -1 opens no cell, yet Tab is still reported as handled.
    if (target >= 0)
        editWholeText(grid, row, target);
    return true;
}
