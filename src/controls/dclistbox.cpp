/*
 * Implements the list control's behaviour on top of ListBox: it tracks focus and the open cell
 * editor, turns pixel positions into row and column numbers, keeps row labels inside the colour
 * tables, and handles spreadsheet navigation and keyboard deletion. In the click, mouse and key
 * notifications the host's hook runs first, and a hook that answers true stops the control's own
 * handling. ActiveRow and ActiveColumn are shared by the editor callbacks, Tab and Command+arrow
 * navigation. They are set when an editor opens and reset to -1 when it closes. Remove and
 * RemoveAllSelected report how many rows went through RowsDeleted.
 */
#include "controls/dclistbox.h"

#include "platform/Menu.h"
#include "platform/UserMessages.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace
{
// Codes compared against the first character of a key notification's text. 8 and 9 are the ASCII
// backspace and tab; the four arrow codes must stay consecutive for isArrow.
constexpr int CodeBackspace = 8;
constexpr int CodeTab = 9;
constexpr int CodeLeft = 28;
constexpr int CodeRight = 29;
constexpr int CodeUp = 30;
constexpr int CodeDown = 31;

int keyCode(const QString& key)
{
    // Empty key text gives -1, which matches no code, so an empty key falls through every key
    // test.
    return key.isEmpty() ? -1 : key.at(0).unicode();
}

bool isArrow(int code)
{
    // A range test, so it holds only while left, right, up and down are numbered 28 to 31 in a
    // row.
    return code >= CodeLeft && code <= CodeDown;
}
} // namespace

dclistbox::dclistbox(QWidget* parent) : ListBox(parent)
{
    // Each list gets its own copy of the default palettes. LabelOf and setLabelOf clamp labels to
    // the shorter of the two lists, so a form may replace either list.
    LabelColor = defaultLabelColors();
    LabelTextColor = defaultLabelTextColors();
    // Copied rows must split apart again: cells are joined by a tab.
    columnseparator = QStringLiteral("\t");
    // Type 1 is the only type for which SelectOnly's select-all branch runs; type 0 keeps a single
    // row.
    setSelectionType(1);
    setHasHeading(true);
    // An open cell editor keeps its own Copy and Select All (of its text, not of rows).
    addMenuHandler(QStringLiteral("EditCopy"), [this] { return !isEditing() && editCopyAction(); });
    addMenuHandler(QStringLiteral("EditSelectAll"), [this] { return !isEditing() && editSelectAllAction(); });
}

void dclistbox::Event_EnableMenuItems()
{
    // No menu update is raised while a cell is edited, so a host answering with enableEditItems
    // cannot enable row Copy or Select All over the editor's own commands.
    if (!isEditing())
        emit EnableMenuItems();
}

void dclistbox::enableEditItems() const
{
    // hasfocus is kept by the focus notifications below. Without focus this leaves the menu as
    // other controls set it.
    if (!hasfocus)
        return;
    if (SelCount() > 0)
        EditCopy()->setEnabled(true);
    if (ListCount() > 0)
        EditSelectAll()->setEnabled(true);
}

void dclistbox::keyPressEvent(QKeyEvent* event)
{
    // Copying is the Edit menu's job (whole rows, secrets guarded). The item view's own copy of
    // the current cell would bypass both, so an unclaimed Ctrl+C does nothing here.
    if (event->matches(QKeySequence::Copy))
    {
        // Ignoring the event lets it go on to the parent widget rather than to the item view's own
        // copy.
        event->ignore();
        return;
    }
    ListBox::keyPressEvent(event);
}

void dclistbox::keyboardSearch(const QString&) {}

const QList<QColor>& dclistbox::defaultLabelColors()
{
    // Built once on first use and shared by every list. Index 0 is the no-label entry: LabelOf
    // returns 0 for unlabelled rows, and cell painting fills only labels from 1 up.
    static const QList<QColor> colors{{255, 255, 255}, {255, 40, 20},   {255, 160, 10},  {255, 230, 0},
                                      {100, 220, 0},   {0, 150, 230},   {255, 50, 150},  {145, 145, 145},
                                      {245, 245, 200}, {255, 177, 230}, {208, 255, 212}};
    return colors;
}

const QList<QColor>& dclistbox::defaultLabelTextColors()
{
    static const QList<QColor> colors{{255, 255, 255}, {255, 40, 20},   {255, 160, 10},  {255, 230, 0},
                                      {120, 250, 20},  {170, 230, 255}, {240, 30, 130},  {210, 210, 210},
                                      {245, 245, 200}, {255, 177, 230}, {208, 255, 212}};
    return colors;
}

// Row height, hit tests, labels -----------------------------------------------------------------

void dclistbox::DefineRowH()
{
    // The painted row height: the fixed one, or what the list's font gives.
    m_rowh = DefaultRowHeight() > 0 ? DefaultRowHeight() : effectiveRowHeight();
}

int dclistbox::RowFromY(int y) const
{
    // The order of the tests sets precedence: outside (-3), then heading (-4, including y equal to
    // HeadingHeight), then the 15-pixel strip of a horizontal scroll bar (-2). Example: heading
    // 20, row height 18, scroll position 5, y = 60 gives floor(40 / 18) = 2, so row 7 if the list
    // has more than 7 rows.
    if (y < 0 || y >= height())
        return -3;
    if (HasHeading() && y <= HeadingHeight)
        return -4;
    if (ScrollBarHorizontal() && y >= height() - 15)
        return -2;
    // Before DefineRowH has run m_rowh is 0, and every point on the rows reports no row.
    if (ListCount() == 0 || m_rowh <= 0)
        return -1;
    const int h = HasHeading() ? HeadingHeight : 0;
    const int r = int(ScrollPosition() + std::floor(double(y - h) / double(m_rowh)));
    if (r < 0 || r >= ListCount())
        return -1;
    return r;
}

int dclistbox::ColumnFromX(int x) const
{
    if (x < 0 || x >= width())
        return -3;
    if (ScrollBarVertical() && x >= width() - 15)
        return -2;
    const int columns = ColumnCount();
    if (columns == 0)
        return -1;
    // Walks the columns, adding widths, until the right edge reaches x; a point exactly on an edge
    // belongs to the left column. Example with widths 50 and 80: x = 30 gives 0, x = 100 gives 1,
    // and x = 200 runs past the last column, so c becomes -1 and the result is -1.
    int right = WidthActual(0);
    int c = 0;
    while (right < x && c >= 0)
    {
        if (c == columns - 1)
        {
            c = -1;
        }
        else
        {
            ++c;
            right += WidthActual(c);
        }
    }
    if (c < 0 || c >= columns)
        return -1;
    return c;
}

int dclistbox::LabelOf(int row) const
{
    // Rows with no entry in RowLabel count as unlabelled.
    if (row < 0 || row >= RowLabel.size())
        return 0;
    // Labels may come from a state file: keep them inside the colour tables.
    const int m = int(std::min(LabelColor.size(), LabelTextColor.size())) - 1;
    // With 11 colours in each table, a stored 14 comes back as 10. With an empty table m is -1,
    // and max(0, m) narrows the range to 0.
    return std::clamp(RowLabel.at(row), 0, std::max(0, m));
}

void dclistbox::setLabelOf(int row, int label)
{
    if (row < 0)
        return;
    // Pads RowLabel with zeros, so a label can be set for a row that does not exist yet; the
    // repaint waits until the row does.
    while (RowLabel.size() <= row)
        RowLabel.append(0);
    const int m = int(std::min(LabelColor.size(), LabelTextColor.size())) - 1;
    // Negative labels become 0; labels past the tables become the last index.
    RowLabel[row] = std::min(std::max(0, label), std::max(0, m));
    if (row < ListCount())
        viewport()->update();
}

void dclistbox::DeriveItemTypes()
{
    // Names used in the delete prompts. An empty singular sets both defaults; a singular alone
    // gives the plural with an added s (File becomes Files); a plural the form set is kept.
    if (ItemTypeSingle.isEmpty())
    {
        ItemTypeSingle = QStringLiteral("Item");
        ItemTypeMulti = QStringLiteral("Items");
    }
    else if (ItemTypeMulti.isEmpty())
    {
        ItemTypeMulti = ItemTypeSingle + QLatin1Char('s');
    }
}

// Notifications ---------------------------------------------------------------------------------

void dclistbox::openNotification()
{
    // The row height is fixed before hosts hear of Open, so hit tests and Snap2Bottom work from
    // the first event.
    DefineRowH();
    emit Open();
}

void dclistbox::focusGainedNotification()
{
    hasfocus = true;
    // Types 2 and 3 draw the selection bar blue or grey by hasfocus, so their rows are redrawn
    // when focus changes.
    if (type == 2 || type == 3)
        viewport()->update();
    emit GotFocus();
}

void dclistbox::focusLostNotification()
{
    hasfocus = false;
    if (type == 2 || type == 3)
        viewport()->update();
    emit LostFocus();
}

void dclistbox::cellEditorOpened(int row, int column)
{
    // The only place ActiveRow and ActiveColumn name a real cell; Tab and the Command+arrow keys
    // move on from them.
    ActiveRow = row;
    ActiveColumn = column;
    emit CellGotFocus(row, column);
}

void dclistbox::cellEditorClosed(int row, int column)
{
    // Back to -1, so keyDownNotification's Command+arrow entry treats the grid as having no open
    // cell.
    ActiveRow = -1;
    ActiveColumn = -1;
    if (Selected(row))
        viewport()->update();
    emit CellLostFocus(row, column);
}

bool dclistbox::cellClickNotification(int row, int column, int x, int y)
{
    if (CellClick && CellClick(row, column, x, y))
        return true;
    // In spreadsheet mode a click on a real cell opens its editor and consumes the click; heading,
    // scroll bar and empty space, which all give negative hit codes, are left alone.
    if (row >= 0 && column >= 0 && SpreadSheet)
    {
        Edit(row, column);
        return true;
    }
    return false;
}

void dclistbox::doubleClickNotification(const QPoint& pos)
{
    if (DoubleClick && DoubleClick())
        return;
    // CellDoubleClick is emitted only for a point on both a row and a column; any negative hit
    // code drops it.
    const int row = RowFromY(pos.y());
    if (row < 0)
        return;
    const int column = ColumnFromX(pos.x());
    if (column < 0)
        return;
    emit CellDoubleClick(row, column);
}

bool dclistbox::mouseDownNotification(int x, int y, bool contextual)
{
    if (MouseDown && MouseDown(x, y))
        return true;
    const int row = RowFromY(y);
    // With HeadingDead, every press on the heading is consumed, contextual or not.
    if (HeadingDead && row == -4)
        return true;
    if (!contextual)
        return false;
    // Context clicks reach CMMclick on rows and columns, and on empty space (-1), but not for the
    // scroll bar, outside or heading codes. Without CMMclick the click is not claimed.
    if (row < -1)
        return false;
    const int column = ColumnFromX(x);
    if (column < -1)
        return false;
    return CMMclick && CMMclick(row, column);
}

// Editing, selection, removal -------------------------------------------------------------------

void dclistbox::Edit(int row, int column)
{
    if (row < 0 || column < 0)
        return;
    // Opens the editor, then selects its whole text so typing replaces the cell. Negative
    // coordinates do nothing, and a null editor is skipped.
    EditCell(row, column);
    if (QLineEdit* editor = ActiveCell())
        editor->setSelection(0, int(editor->text().size()));
}

void dclistbox::SelectOnly(const QList<int>& rows)
{
    // An empty list clears the selection. A leading -1 means all rows and only takes effect in
    // selection type 1. Other rows outside the list are dropped.
    if (rows.isEmpty())
    {
        selectionModel()->clearSelection();
        return;
    }
    if (rows.first() == -1)
    {
        if (SelectionType() == 1)
            selectAll();
        return;
    }
    QList<int> valid;
    for (int row : rows)
    {
        if (row >= 0 && row < ListCount())
            valid.append(row);
    }
    // Single selection keeps the last valid row: {2, 5, 9} on a list of 10 rows selects row 9
    // alone.
    if (SelectionType() == 0 && valid.size() > 1)
        valid = {valid.last()};
    selectRows(valid);
}

bool dclistbox::editSelectAllAction()
{
    // Reports handled even when the selection type skipped select-all, so the menu command is
    // still claimed.
    SelectOnly({-1});
    return true;
}

void dclistbox::Remove(int row)
{
    if (row >= ListCount())
        return;
    // RowsDeleted carries the drop in ListCount, so a removal the host refuses still emits 0. A
    // row of -1 clears the list.
    const int before = ListCount();
    // A host that does not answer lets the removal happen, like RemoveAllSelected.
    const bool allowed = !Removing || Removing(row, 1);
    if (allowed)
    {
        if (row == -1)
            DeleteAllRows();
        else if (row >= 0)
            RemoveRow(row);
    }
    emit RowsDeleted(before - ListCount());
}

void dclistbox::RemoveAllSelected()
{
    const int before = ListCount();
    // Walks from the last row down, so removing a row never shifts the rows still to be checked.
    // The host's Removing hook is not asked here.
    for (int row = ListCount() - 1; row >= 0; --row)
    {
        if (Selected(row))
            RemoveRow(row);
    }
    emit RowsDeleted(before - ListCount());
}

int dclistbox::returnSelectionCount() const
{
    return SelCount();
}

// Keys ------------------------------------------------------------------------------------------

bool dclistbox::commandkey() const
{
    // Reads the modifiers held now, through the test seam when set, rather than those of the event
    // being handled.
    const Qt::KeyboardModifiers mods = currentModifiers ? currentModifiers() : QGuiApplication::queryKeyboardModifiers();
    return mods.testFlag(Qt::ControlModifier);
}

bool dclistbox::optionkey() const
{
    const Qt::KeyboardModifiers mods = currentModifiers ? currentModifiers() : QGuiApplication::queryKeyboardModifiers();
    return mods.testFlag(Qt::AltModifier);
}

bool dclistbox::askDeleteConfirmation(const QString& what)
{
    if (!AskForDeleteConfirmation)
        return true;
    const QString answer = UserMessages::ask(this, QStringLiteral("Delete ") + what + QLatin1Char('?'),
                                             QStringLiteral("This action is not reversible!"),
                                             {QStringLiteral("Delete"), QStringLiteral("Cancel")}, 0, 1);
    // Only the exact Delete answer lets the deletion go ahead.
    return answer == QLatin1String("Delete");
}

bool dclistbox::spreadsheetTab()
{
    // Moves right along the row, then to the next row's first column, and from the last cell back
    // to (0, 0); with no open cell it starts at (0, 0). Example with 3 columns and 2 rows: (0, 2)
    // goes to (1, 0) and (1, 2) to (0, 0).
    if (ActiveRow < 0)
    {
        ActiveRow = 0;
        ActiveColumn = 0;
    }
    else if (ActiveColumn < ColumnCount() - 1)
    {
        ++ActiveColumn;
    }
    else if (ActiveRow < ListCount() - 1)
    {
        ++ActiveRow;
        ActiveColumn = 0;
    }
    else
    {
        ActiveRow = 0;
        ActiveColumn = 0;
    }
    const int row = ActiveRow;
    const int column = ActiveColumn;
    // Passed as copies, since the editor callbacks write ActiveRow and ActiveColumn themselves.
    Edit(row, column);
    return true;
}

bool dclistbox::keyDownNotification(const QString& key)
{
    if (KeyDown && KeyDown(key))
        return true;
    // With no rows or no columns every key is left to ListBox.
    if (ListCount() < 1 || ColumnCount() < 1)
        return false;
    const int code = keyCode(key);

    // Backspace: Option deletes every row, asking first unless Command is held too; Command alone
    // removes the selection without asking; otherwise one selected row or several are removed
    // after confirmation. The key is consumed even when the user cancels, and is only passed on
    // when nothing is selected.
    if (allowdeletions && code == CodeBackspace)
    {
        DeriveItemTypes();
        const bool option = optionkey();
        const bool command = commandkey();
        if (option)
        {
            if (command || askDeleteConfirmation(QStringLiteral("all ") + ItemTypeMulti))
                Remove(-1);
            return true;
        }
        if (ListIndex() < 0)
            return false;
        if (command)
        {
            RemoveAllSelected();
            return true;
        }
        if (SelCount() == 1)
        {
            if (askDeleteConfirmation(QStringLiteral("selected ") + ItemTypeSingle))
                Remove(ListIndex());
            return true;
        }
        if (askDeleteConfirmation(QStringLiteral("selected ") + ItemTypeMulti))
            RemoveAllSelected();
        return true;
    }

    if (!SpreadSheet)
        return false;
    if (code == CodeTab)
        return spreadsheetTab();
    // Command+arrow with no open cell enters the grid: Up opens the last row's first cell, Left
    // the first row's last cell, Right and Down the first cell.
    if (isArrow(code) && commandkey() && ActiveRow == -1)
    {
        switch (code)
        {
        case CodeUp:
            ActiveRow = ListCount() - 1;
            ActiveColumn = 0;
            break;
        case CodeLeft:
            ActiveRow = 0;
            ActiveColumn = ColumnCount() - 1;
            break;
        default:
            ActiveRow = 0;
            ActiveColumn = 0;
            break;
        }
        EditCell(ActiveRow, ActiveColumn);
        return true;
    }
    return false;
}

bool dclistbox::cellKeyDownNotification(int row, int column, const QString& key)
{
    if (CellKeyDown && CellKeyDown(row, column, key))
        return true;
    const int code = keyCode(key);
    // Tab in an open cell moves on in spreadsheet mode, from the cell being edited.
    if (SpreadSheet && code == CodeTab)
        return spreadsheetTab();
    // Command+arrow moves from the cell being edited and wraps at the edges: Up from row 0 goes to
    // the last row, Right from the last column to column 0. Only one coordinate changes; the other
    // keeps the value cellEditorOpened gave it.
    if (!(SpreadSheet && commandkey() && isArrow(code)))
        return false;
    switch (code)
    {
    case CodeUp:
        ActiveRow = row - 1 < 0 ? ListCount() - 1 : row - 1;
        break;
    case CodeDown:
        ActiveRow = row + 1 >= ListCount() ? 0 : row + 1;
        break;
    case CodeLeft:
        ActiveColumn = column - 1 < 0 ? ColumnCount() - 1 : column - 1;
        break;
    default:
        ActiveColumn = column + 1 >= ColumnCount() ? 0 : column + 1;
        break;
    }
    const int nextRow = ActiveRow;
    const int nextColumn = ActiveColumn;
    Edit(nextRow, nextColumn);
    return true;
}
