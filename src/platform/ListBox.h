#pragma once

#include "platform/ListBoxModel.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QTreeView>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;
class QPainter;
class ListBoxDelegate;

// What a cell-paint hook draws with: the painter is moved to the cell's top-left corner and
// clipped to the cell. ForeColor is the colour the list draws the cell's text in afterwards
// (when the text hook answers false); hosts change it to colour a row's text.
struct ListBoxGraphics
{
    QPainter* painter = nullptr;
    int Width = 0;
    int Height = 0;
    QColor ForeColor = Qt::black;
    QFont font;

    void fillRect(int x, int y, int w, int h) const;
    void drawLine(int x1, int y1, int x2, int y2) const;
    void fillOval(int x, int y, int w, int h) const;
    void drawOval(int x, int y, int w, int h) const;
    void drawRect(int x, int y, int w, int h) const;
};

// The program's multi-column list box with hidden per-cell values: the domain list, the groups
// sidebar, the scanner and import lists, and the base of dclistbox. Rows are plain structs in a
// table model (ListBoxModel), so large lists refill quickly (use setRows or beginUpdate/endUpdate
// around many AddRow calls).
//
// Events with a result are std::function hooks: an unset hook counts as answering false. Events
// without a result are Qt signals. Both carry the event names hosts bind to.
class ListBox : public QTreeView
{
    Q_OBJECT

public:
    enum ColumnTypes
    {
        TypeDefault = 0,
        TypeNormal = 1,
        TypeCheckBox = 2,
        TypeEditable = 3
    };

    explicit ListBox(QWidget* parent = nullptr);
    ~ListBox() override;

    ListBoxModel* listModel() const { return m_model; }

    // Columns and heading
    int ColumnCount() const;
    void setColumnCount(int count);
    QString ColumnWidths() const;
    // A framework-style widths text: comma-separated entries, each a pixel count, a percentage
    // ("30%"), "*" (shares of the room left) or empty (an equal share).
    void setColumnWidths(const QString& widths);
    int WidthActual(int column) const;
    bool HasHeading() const;
    void setHasHeading(bool on);
    QString Heading(int column) const;
    void setHeading(int column, const QString& text);
    // Widths a widths text gives for a number of columns in the available pixels.
    static QList<int> computeColumnWidths(const QString& widths, int columns, int available);
    Qt::Alignment ColumnAlignment(int column) const;
    void setColumnAlignment(int column, Qt::Alignment alignment);
    int ColumnType(int column) const;
    void setColumnType(int column, int type);
    // Extra left offset of a column's text, in pixels.
    int ColumnTextOffset(int column) const;
    void setColumnTextOffset(int column, int offset);

    // Rows
    int ListCount() const;
    void AddRow(const QStringList& cells);
    void AddRow(const QString& firstCell);
    void InsertRow(int row, const QStringList& cells);
    void RemoveRow(int row);
    void DeleteAllRows();
    int LastIndex() const { return ListCount() - 1; }
    void setRows(std::vector<ListBoxRow>&& rows);
    // Replaces the rows and selects `selected` of the new ones: one Change at most, not one for
    // the emptied selection and one for the new.
    void setRows(std::vector<ListBoxRow>&& rows, const QList<int>& selected);
    // The same with rows their owner keeps instead of copies (see ListBoxModel::lendRows).
    void lendRows(std::vector<const ListBoxRow*>&& rows, std::shared_ptr<const void> owner, const QList<int>& selected);
    void beginUpdate();
    void endUpdate();

    QString Cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    QVariant CellTag(int row, int column) const;
    void setCellTag(int row, int column, const QVariant& tag);
    QVariant RowTag(int row) const;
    void setRowTag(int row, const QVariant& tag);
    bool CellCheck(int row, int column) const;
    void setCellCheck(int row, int column, bool checked);
    QIcon RowPicture(int row) const;
    void setRowPicture(int row, const QIcon& picture);
    // Repaints one row (or every row for -1) after a host changed what its paint hooks draw.
    void InvalidateRow(int row = -1);

    // Selection: ListIndex is the first selected row, -1 for none; setting it selects that row only.
    int ListIndex() const;
    void setListIndex(int row);
    int SelCount() const;
    bool Selected(int row) const;
    void setSelected(int row, bool selected);
    // Selects exactly the given rows (others are deselected); rows outside the list are passed over.
    void selectRows(const QList<int>& rows);
    int SelectionType() const; // 0 single, 1 multiple
    void setSelectionType(int type);

    // View
    int ScrollPosition() const; // first visible row
    void setScrollPosition(int row);
    int ScrollPositionX() const;
    void setScrollPositionX(int x);
    int DefaultRowHeight() const; // -1 automatic
    void setDefaultRowHeight(int height);
    int effectiveRowHeight() const;
    bool ScrollBarHorizontal() const { return m_scrollBarHorizontal; }
    void setScrollBarHorizontal(bool on);
    bool ScrollBarVertical() const { return m_scrollBarVertical; }
    void setScrollBarVertical(bool on);
    static constexpr int HeadingHeight = 18;

    // Sorting: a heading click sorts by that column (unless SortColumn claims it), flipping the
    // direction on a second click; CompareRows may decide any pair.
    int SortedColumn() const { return m_sortedColumn; }
    void setSortedColumn(int column);
    int ColumnSortDirection() const { return m_sortDirection; } // 1 ascending, -1 descending
    void setColumnSortDirection(int direction);
    void Sort();
    void setHeadingSortable(bool on) { m_headingSortable = on; }

    // In-place editing
    void EditCell(int row, int column);
    QLineEdit* ActiveCell() const;
    bool isEditing() const;
    // The cell whose editor is open (-1: none).
    int editRow() const { return m_editRow; }
    int editColumn() const { return m_editColumn; }
    void setPasswordColumn(int column, bool on); // editor echoes as a password
    bool isPasswordColumn(int column) const;
    // Closes an open cell editor, keeping (commit) or dropping its text.
    void closeOpenEditor(bool commit);
    // What Escape does: the editor gets back the text it held when the edit began, reported as
    // one more CellTextChange when that differs from what it holds, and then closes without
    // committing.
    void giveUpOpenEditor();
    void setColumnEditable(int column, bool editable);
    // Work that sorts or refills the rows on its own (a lookup's answer re-sorting the list): run
    // at once, or, while a cell is open for typing (or its editor opening), once its editor has
    // closed, so that it never ends, commits or moves what the user is typing. A later request
    // under the same name takes the place of one still waiting.
    void whenNoCellOpen(const QString& name, std::function<void()> work);

    // Drag and drop: enableDragReorder lets the user move rows inside the list; enableDragOut
    // lets DragRow put rows on a drag. Drags from elsewhere are taken only when they carry a
    // registered drop kind (a format such as text, or a local file of a registered type such as
    // "csv") that DragEnter does not refuse: that decides the drag's enter, wherever on the list
    // it comes in (on a row or on the empty area below the rows). Then DragOver may still refuse
    // it by the place under the pointer, at every move and at the drop, and DropObject receives
    // the drops taken. Anything else is refused, so its source keeps what it carried.
    void setDragReorderRows(bool on);
    void setDragOut(bool on);
    void AcceptTextDrop();
    void AcceptDropFormat(const QString& mimeType);
    void AcceptFileDrop(const QString& fileType);
    bool acceptsDropKind(const QMimeData* data) const;

    // Key text the way hosts compare keys: Backspace and Delete give chr(8), Tab 9, Return 13,
    // Enter 3, Escape 27, arrows 28-31, otherwise the typed text.
    static QString keyText(const class QKeyEvent* event);

    // Result hooks (unset = false).
    std::function<bool(const QString& key)> KeyDown;
    std::function<bool(int row, int column, const QString& key)> CellKeyDown;
    std::function<bool(ListBoxGraphics& g, int row, int column)> CellBackgroundPaint;
    std::function<bool(ListBoxGraphics& g, int row, int column)> CellTextPaint;
    std::function<bool(int row, int column, int x, int y)> CellClick;
    std::function<bool()> DoubleClick;
    std::function<bool(int x, int y)> MouseDown;
    std::function<bool(int row1, int row2, int column, int& result)> CompareRows;
    std::function<bool(int column)> SortColumn;
    std::function<bool(int newPosition, int parentRow)> DragReorderRows;
    // Fill the drag item for the selected rows; true lets the drag go ahead.
    std::function<bool(QMimeData* drag, int row)> DragRow;
    // The picture shown under the pointer for a drag that DragRow started; a null picture keeps the
    // row's own look.
    std::function<QPixmap(int row)> DragPicture;
    // True refuses the drag at its enter, by what it carries: a drag the list takes nowhere. Never
    // by the place: Qt sends a widget that refused a drag's enter no move and no drop of that drag
    // until it leaves, so a drag refused where it came in could not reach a row further on.
    std::function<bool(const QMimeData* drag, Qt::DropAction action)> DragEnter;
    // True refuses the drop at (x, y): asked at every move and at the drop, never at the enter.
    std::function<bool(int x, int y, const QMimeData* drag, Qt::DropAction action)> DragOver;

    // Row under a view-relative y (viewport coordinates), -1 for none.
    int rowAtViewportY(int y) const;
    // Row a drop would land on (for hosts' DropObject), -1 for none.
    int dropRow() const { return m_dropRow; }

signals:
    // Raised once for every change of which rows are selected, whatever caused it: a click, a
    // call, a refill or a removal that emptied the selection. Rows that only move keep it quiet.
    void Change();
    void GotFocus();
    void LostFocus();
    void Open();
    void CellGotFocus(int row, int column);
    void CellLostFocus(int row, int column);
    void CellTextChange(int row, int column); // every change of an editor's text
    void CellAction(int row, int column);     // an edit ended with a changed text
    void CellDoubleClick(int row, int column);
    void DragExit();
    void DropObject(const QMimeData* drag, Qt::DropAction action);
    void EnableMenuItems();

protected:
    // Notifications a subclass takes over; each default raises the matching hook or signal.
    virtual void openNotification();
    virtual void focusGainedNotification();
    virtual void focusLostNotification();
    virtual void cellEditorOpened(int row, int column);
    virtual void cellEditorClosed(int row, int column);
    virtual bool cellClickNotification(int row, int column, int x, int y);
    virtual void doubleClickNotification(const QPoint& pos);
    virtual bool mouseDownNotification(int x, int y, bool contextual);
    virtual bool keyDownNotification(const QString& key);
    virtual bool cellKeyDownNotification(int row, int column, const QString& key);
    virtual bool cellBackgroundPaintNotification(ListBoxGraphics& g, int row, int column);
    virtual bool cellTextPaintNotification(ListBoxGraphics& g, int row, int column);

    // The highlight of a selected row when the background step answered false.
    virtual void paintSelectionBackground(ListBoxGraphics& g, int row, int column, bool focused);
    // True when the subclass's text step sets the selected rows' text colour itself.
    virtual bool paintsOwnSelection() const { return false; }

public:
    // True while the keyboard focus is in the list or its cell editor.
    bool listHasFocus() const { return m_focusReported; }
    // Inside a MouseDown hook: the press is a contextual (secondary-button) click.
    bool IsContextualClick() const { return m_contextualPress; }

protected:

    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;

    bool hasOpenEditor() const { return m_editRow >= 0; }

private:
    void runWaitingWork();
    // The keyboard went from the open editor to the window's notices and may come back to it:
    // the editor stays open (ListBoxDelegate), and gets back its selection and cursor.
    void editorVisitsNotices();
    void keyboardMoved(QWidget* now);
    friend class ListBoxDelegate;
    void applyColumnWidths();
    void headingClicked(int column);
    void updateSortIndicator();
    void trackFocus(QWidget* old, QWidget* now);
    QPoint toControl(const QPoint& viewportPos) const;
    bool isInternalMove(const QDropEvent* event) const;
    int reorderTarget(const QPoint& viewportPos) const;
    bool internalMoveDrop(QDropEvent* event);
    // The rows a drag of this list's own carries, in order.
    QList<int> carriedRows(const QMimeData* data) const;
    QList<int> selectedRowNumbers() const;
    void reportSelection();
    // Replaces the rows through `replace` and selects `selected`, reporting one change at most.
    void replaceRows(const std::function<void()>& replace, const QList<int>& selected);
    // Shift extension (ListBoxAnchor.cpp).
    void anchorAtSingleRow(const QList<int>& selected);
    bool extendsSelection(const QModelIndex& index, const QEvent* event) const;
    void pressInView(QMouseEvent* event);
    void currentToAnchor();
    // The press as it arrives, before the focus moves (ListBoxPress.cpp).
    friend class ListBoxPressWatch;
    static void installPressWatch();
    void pressArriving(const QMouseEvent& event, const QPoint& viewportPos);
    // What a press handed to the list acts on: the record noted as it arrived, else the one under
    // it now. Gone when the record noted (or the empty place) has left the list meanwhile.
    struct PressTarget
    {
        QPersistentModelIndex record;
        bool gone = false;
    };
    PressTarget pressTarget(const QMouseEvent* event);
    bool holdsUndeliveredPress() const;
    // Hands the list a press that arrived while it took presses but found it disabled by what the
    // press set off (and, when `releaseIfUp`, the release that went by meanwhile).
    void deliverHeldPress(bool releaseIfUp);
    int shiftToRecord(const QModelIndex& record, const QPoint& viewportPos);
    // A refill replaces every row: the record a double click may still come for is found again
    // among the new rows (ListBoxPress.cpp).
    void followPressThroughRefills();
    // Hands the event on to `handle` moved by the press's shift, if any.
    void forShiftedPress(QMouseEvent* event, const std::function<void(QMouseEvent*)>& handle);

    ListBoxModel* m_model = nullptr;
    ListBoxDelegate* m_delegate = nullptr;
    QString m_columnWidths;
    bool m_hasHeading = false;
    bool m_opened = false;
    int m_defaultRowHeight = -1;
    bool m_scrollBarHorizontal = false;
    bool m_scrollBarVertical = true;
    int m_sortedColumn = -1;
    int m_sortDirection = 1;
    bool m_headingSortable = true;
    bool m_dragReorder = false;
    bool m_dragOut = false;
    QStringList m_acceptFormats;
    QStringList m_acceptFileTypes;
    int m_dropRow = -1;
    // This list's own drag while it is under way, and the records it carries.
    const QMimeData* m_dragData = nullptr;
    QList<QPersistentModelIndex> m_draggedRows;
    int m_editRow = -1;
    int m_editColumn = -1;
    QPointer<QLineEdit> m_editor;
    // The editor's text once the host has prepared it (CellGotFocus): what Escape goes back to.
    QString m_editStartText;
    // Sorts and refills asked for while a cell was open (or opening), by name, oldest first.
    std::vector<std::pair<QString, std::function<void()>>> m_waitingWork;
    bool m_openingEditor = false;
    // Where the editor's selection and cursor were when the keyboard went to the notices.
    struct ParkedEditor
    {
        QPointer<QLineEdit> editor;
        int selectionStart = -1;
        int selectionLength = 0;
        int cursor = 0;
    };
    ParkedEditor m_parked;
    bool m_focusReported = false;
    QList<int> m_passwordColumns;
    QList<int> m_textOffsets;
    // The rows last reported through Change; they follow moves and sorts.
    QList<QPersistentModelIndex> m_reportedSelection;
    int m_changeHeld = 0;
    bool m_contextualPress = false;
    // Where a Shift click or arrow extends the selection from: the row last made the only
    // selected row, by the user or the program. Invalid while the item view's own anchor leads
    // (the user's last plain or Ctrl click or arrow that left more than one row, or none).
    QPersistentModelIndex m_anchor;
    int m_anchorMoves = 0;
    // The item view is extending the selection just now: to the current row (a Shift press or
    // arrow) or to the row under the pointer (a drag after a Shift press).
    enum class Extension { None, ToCurrent, ToPointer };
    Extension m_extending = Extension::None;
    bool m_extendingPress = false; // the left button went down with Shift and is still down
    // The last press that arrived on the rows, noted before the focus moved: the focus change it
    // sets off may end an edit that sorts, scrolls or refills the list, show a message or start
    // work that disables the list, all before the press itself is handed to the list.
    struct ArrivingPress
    {
        quint64 serial = 0; // 0: none noted
        ulong timestamp = 0;
        Qt::MouseButton button = Qt::NoButton;
        Qt::KeyboardModifiers modifiers;
        QPoint pos;                   // in the viewport
        QPersistentModelIndex record; // the cell under the pointer
        bool onRecord = false;        // false: the press was below the rows
        int inRow = 0;                // how far down its row the pointer was
        bool tookPresses = true;      // the list was enabled
        bool disabledMeanwhile = false;
        bool delivered = false;
    };
    ArrivingPress m_arriving;
    // The item view did not get the press the button is down for (it never reached the list, or
    // its record was gone): its moves and release start no drag and select nothing.
    bool m_pressDropped = false;
    // How many pixels down (or up, below 0) the last press was moved to land on the record it
    // was meant for; its moves, release and double click follow it.
    int m_pressShift = 0;
    // The record the last press handed to the list acted on (invalid when it was below the
    // rows), and when: its double click acts on that record too.
    QPersistentModelIndex m_pressRecord;
    int m_pressColumn = 0;
    bool m_pressOnRecord = false;
    QElapsedTimer m_pressTime;
    // What the row of that record held before a refill began.
    std::optional<ListBoxRow> m_pressRow;
};
