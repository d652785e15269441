/*
 * A list control built on a flat QTreeView over its own model and delegate, offering
 * property-style getters and setters, optional callbacks that report whether they handled an
 * event, and signals. Column widths are kept as text and recomputed against the viewport width on
 * first show, on resize and when the text or column count changes. Selection changes reach Change
 * only through reportSelection, which compares the current rows with persistent indexes of the
 * last reported ones. Model resets, removals and layout changes close an open cell editor first,
 * and presses are followed to the record they hit even when what they set off refills the list.
 */
#include "platform/ListBox.h"

#include "platform/ListBoxDelegate.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// ListBox

ListBox::ListBox(QWidget* parent) : QTreeView(parent), m_model(new ListBoxModel(this)), m_delegate(new ListBoxDelegate(this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    // Rows have no tree decoration and cannot expand; uniform heights let the view size every row
    // from one.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(false); // the cells draw no focus frame, so no row gets one
    // The default is one whole row at a time; setSelectionType switches to extended selection.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt never opens an editor by itself; the list keeps its own editor state in m_editor,
    // m_editRow and m_editColumn.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With per-item scrolling the vertical scroll bar counts rows, which is what ScrollPosition
    // and setScrollPosition read and take.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Stays off until setScrollBarHorizontal turns it on.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabKeyNavigation(true);
    setFrameShape(QFrame::NoFrame);
    setIndentation(0);
    setDropIndicatorShown(true);
    setAutoScroll(true);
    // No hover look: rows show only what the list and its host paint.
    viewport()->setAttribute(Qt::WA_Hover, false);

    QHeaderView* head = header();
    head->setFixedHeight(HeadingHeight);
    // A zero minimum and no stretching let the header keep exactly the widths computeColumnWidths
    // gives, 0 included.
    head->setMinimumSectionSize(0);
    head->setStretchLastSection(false);
    head->setSectionResizeMode(QHeaderView::Interactive);
    head->setSectionsMovable(false);
    head->setSectionsClickable(true);
    head->setHighlightSections(false);
    head->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Hidden until setHasHeading(true).
    head->hide();
    // Presses on the heading are reported to MouseDown from eventFilter before the header handles
    // them.
    head->viewport()->installEventFilter(this);
    // A heading click sorts, unless SortColumn claims it.
    connect(head, &QHeaderView::sectionClicked, this, &ListBox::headingClicked);

    // Qt changes the selection silently on a model reset, and reports a removal's part of it
    // before the row is gone: compare with what was last reported after each of them instead.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_model->updating() && !m_model->removingRows())
            reportSelection();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &ListBox::reportSelection);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &ListBox::reportSelection);
    // Focus is followed application-wide so that moving into the list's own cell editor does not
    // count as leaving the list.
    connect(qApp, &QApplication::focusChanged, this, &ListBox::trackFocus);
    // Rows going away take an open editor with them: close it properly first.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { closeOpenEditor(false); });
    // Only a removal that covers the row being edited closes the editor.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        if (m_editor && m_editRow >= first && m_editRow <= last)
            closeOpenEditor(false);
    });
    // A layout change closes the editor with true as its argument, where resets and removals pass
    // false.
    connect(m_model, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { closeOpenEditor(true); });
    installPressWatch(); // presses are noted as they arrive (ListBoxPress.cpp)
    followPressThroughRefills();
}

ListBox::~ListBox()
{
    // The widget's own teardown moves the focus; by then this object is no list any more.
    disconnect(qApp, nullptr, this, nullptr);
}

// Columns and heading ---------------------------------------------------------------------------

int ListBox::ColumnCount() const
{
    return m_model->columns();
}

void ListBox::setColumnCount(int count)
{
    // The widths depend on the number of columns, so they are worked out again.
    m_model->setColumns(count);
    applyColumnWidths();
}

QString ListBox::ColumnWidths() const
{
    return m_columnWidths;
}

void ListBox::setColumnWidths(const QString& widths)
{
    // The text is kept as given and evaluated again on every resize, so percentages and shares
    // follow the viewport.
    m_columnWidths = widths;
    applyColumnWidths();
}

// Entries are comma-separated, one per column: "N" is pixels, "N%" a share of available, "N*" or
// "*" a weight, and a blank means "*". With "100,25%,*,2*", 4 columns and 600 available: 100 and
// 150 are used, 350 remain, weights 1 and 2 give 116 and 233, and the leftover 1 goes to the last
// column, giving 234.
QList<int> ListBox::computeColumnWidths(const QString& widths, int columns, int available)
{
    // Fixed and percentage entries first; what remains is shared by "*" weights and blanks.
    QList<int> result(columns, 0);
    QList<double> weights(columns, 0.0);
    const QStringList entries = widths.split(QLatin1Char(','));
    int used = 0;
    double totalWeight = 0;
    for (int c = 0; c < columns; ++c)
    {
        // A blank width text, and any column past the last entry, counts as a blank entry and so
        // shares the rest with weight 1.
        QString entry = c < entries.size() && !widths.trimmed().isEmpty() ? entries.at(c).trimmed() : QString();
        if (entry.endsWith(QLatin1Char('%')))
        {
            bool ok = false;
            const double pct = entry.chopped(1).toDouble(&ok);
            // Truncated toward zero and never negative; an unreadable number gives 0.
            result[c] = ok ? std::max(0, int(available * pct / 100.0)) : 0;
            used += result[c];
        }
        else if (entry.endsWith(QLatin1Char('*')) || entry.isEmpty())
        {
            bool ok = false;
            // "*" alone weighs 1, "3*" weighs 3, an unreadable weight falls back to 1, and a
            // negative one becomes 0.
            const double w = entry.size() > 1 ? entry.chopped(1).toDouble(&ok) : 1.0;
            weights[c] = entry.size() > 1 ? (ok ? std::max(0.0, w) : 1.0) : 1.0;
            totalWeight += weights[c];
        }
        else
        {
            bool ok = false;
            const int px = entry.toInt(&ok);
            result[c] = ok ? std::max(0, px) : 0;
            used += result[c];
        }
    }
    // When fixed and percentage widths exceed the space, the rest is 0 and shared columns get
    // nothing.
    const int rest = std::max(0, available - used);
    if (totalWeight > 0)
    {
        int given = 0;
        int lastShared = -1;
        for (int c = 0; c < columns; ++c)
        {
            // A column weighted "0*" gets no share and stays at 0.
            if (weights[c] > 0)
            {
                result[c] = int(rest * weights[c] / totalWeight);
                given += result[c];
                lastShared = c;
            }
        }
        if (lastShared >= 0)
            result[lastShared] += rest - given; // rounding leftovers go to the last shared column
    }
    return result;
}

void ListBox::applyColumnWidths()
{
    const int columns = ColumnCount();
    // The viewport width is the available space, so widths are 0 before the list has a size.
    const QList<int> widths = computeColumnWidths(m_columnWidths, columns, viewport()->width());
    for (int c = 0; c < columns; ++c)
        header()->resizeSection(c, widths.at(c));
}

int ListBox::WidthActual(int column) const
{
    // Out-of-range columns report 0.
    if (column < 0 || column >= ColumnCount())
        return 0;
    return header()->sectionSize(column);
}

bool ListBox::HasHeading() const
{
    return m_hasHeading;
}

void ListBox::setHasHeading(bool on)
{
    m_hasHeading = on;
    header()->setVisible(on);
}

QString ListBox::Heading(int column) const
{
    return m_model->heading(column);
}

void ListBox::setHeading(int column, const QString& text)
{
    if (column == -1)
    {
        // -1 sets all headings from a tab-separated text.
        const QStringList parts = text.split(QLatin1Char('\t'));
        // Each tab-separated part goes to the column of the same position.
        for (int c = 0; c < parts.size(); ++c)
            m_model->setHeading(c, parts.at(c));
        return;
    }
    m_model->setHeading(column, text);
}

Qt::Alignment ListBox::ColumnAlignment(int column) const
{
    return m_model->columnAlignment(column);
}

void ListBox::setColumnAlignment(int column, Qt::Alignment alignment)
{
    m_model->setColumnAlignment(column, alignment);
}

int ListBox::ColumnType(int column) const
{
    return m_model->columnType(column);
}

void ListBox::setColumnType(int column, int type)
{
    m_model->setColumnType(column, type);
    viewport()->update();
}

int ListBox::ColumnTextOffset(int column) const
{
    // Columns never set report an offset of 0.
    return column >= 0 && column < m_textOffsets.size() ? m_textOffsets.at(column) : 0;
}

void ListBox::setColumnTextOffset(int column, int offset)
{
    if (column < 0)
        return;
    // The list grows with zero offsets up to the column being set.
    while (m_textOffsets.size() <= column)
        m_textOffsets.append(0);
    m_textOffsets[column] = offset;
    viewport()->update();
}

// Rows ------------------------------------------------------------------------------------------

int ListBox::ListCount() const
{
    return m_model->count();
}

void ListBox::AddRow(const QStringList& cells)
{
    m_model->appendRow(ListBoxRow(cells));
}

void ListBox::AddRow(const QString& firstCell)
{
    m_model->appendRow(ListBoxRow(QStringList{firstCell}));
}

void ListBox::InsertRow(int row, const QStringList& cells)
{
    m_model->insertRow(row, ListBoxRow(cells));
}

void ListBox::RemoveRow(int row)
{
    m_model->removeRow(row);
}

void ListBox::DeleteAllRows()
{
    // The editor is closed before its row disappears with the rest.
    if (isEditing())
        closeOpenEditor(false);
    m_model->clear();
}

void ListBox::setRows(std::vector<ListBoxRow>&& rows)
{
    if (isEditing())
        closeOpenEditor(false);
    m_model->setRows(std::move(rows));
}

void ListBox::beginUpdate()
{
    // Only the outermost beginUpdate closes the editor; nested calls find the model already
    // updating.
    if (isEditing() && !m_model->updating())
        closeOpenEditor(false);
    m_model->beginUpdate();
}

void ListBox::setRows(std::vector<ListBoxRow>&& rows, const QList<int>& selected)
{
    replaceRows([&] { setRows(std::move(rows)); }, selected);
}

void ListBox::lendRows(std::vector<const ListBoxRow*>&& rows, std::shared_ptr<const void> owner,
                       const QList<int>& selected)
{
    // Like setRows, but the rows are passed as pointers together with owner, which the model
    // receives as well.
    replaceRows(
        [&] {
            if (isEditing())
                closeOpenEditor(false);
            m_model->lendRows(std::move(rows), std::move(owner));
        },
        selected);
}

void ListBox::replaceRows(const std::function<void()>& replace, const QList<int>& selected)
{
    // m_changeHeld makes reportSelection return early while the rows are replaced and reselected,
    // so at most one Change follows.
    ++m_changeHeld;
    replace();
    selectRows(selected);
    // The current row moves to the first selected one without touching the selection, so the
    // keyboard carries on from there.
    if (!selected.isEmpty())
        selectionModel()->setCurrentIndex(m_model->index(selected.first(), 0), QItemSelectionModel::NoUpdate);
    --m_changeHeld;
    reportSelection();
}

void ListBox::endUpdate()
{
    m_model->endUpdate(); // the reset at the end reports the selection
}

// Ranges can overlap after extended clicks, so the rows are sorted and duplicates removed.
QList<int> ListBox::selectedRowNumbers() const
{
    QList<int> rows;
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange& range : selection)
    {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void ListBox::reportSelection()
{
    // Held changes and open updates are reported once they end.
    if (m_changeHeld > 0 || m_model->updating())
        return;
    const QList<int> now = selectedRowNumbers();
    QList<int> before;
    // Row numbers are compared, not indexes, so a selection that only moved is no change: with
    // rows 2 and 5 reported and row 0 removed, the persistent indexes now give 1 and 4, as does
    // the selection, and Change is not emitted.
    bool same = now.size() == m_reportedSelection.size();
    for (const QPersistentModelIndex& index : std::as_const(m_reportedSelection))
    {
        // A reported row that has left the list always makes the selection count as changed.
        if (!index.isValid())
        {
            same = false;
            break;
        }
        before.append(index.row());
    }
    if (same)
    {
        // Persistent rows keep their reported order, which a sort can scramble, so they are sorted
        // before the comparison.
        std::sort(before.begin(), before.end());
        same = before == now;
    }
    if (same)
        return;
    // The new selection is stored as persistent indexes so that later inserts and removals move it
    // with the rows.
    m_reportedSelection.clear();
    m_reportedSelection.reserve(now.size());
    for (int row : now)
        m_reportedSelection.append(QPersistentModelIndex(m_model->index(row, 0)));
    anchorAtSingleRow(now);
    emit Change();
}

QString ListBox::Cell(int row, int column) const
{
    return m_model->cell(row, column);
}

void ListBox::setCell(int row, int column, const QString& text)
{
    m_model->setCell(row, column, text);
}

QVariant ListBox::CellTag(int row, int column) const
{
    return m_model->cellTag(row, column);
}

void ListBox::setCellTag(int row, int column, const QVariant& tag)
{
    m_model->setCellTag(row, column, tag);
}

QVariant ListBox::RowTag(int row) const
{
    // Out-of-range rows give an empty QVariant.
    return row >= 0 && row < ListCount() ? m_model->row(row).rowTag : QVariant();
}

void ListBox::setRowTag(int row, const QVariant& tag)
{
    // Out-of-range rows are ignored.
    if (row >= 0 && row < ListCount())
        m_model->rowRef(row).rowTag = tag;
}

bool ListBox::CellCheck(int row, int column) const
{
    return m_model->cellCheck(row, column) == Qt::Checked;
}

void ListBox::setCellCheck(int row, int column, bool checked)
{
    m_model->setCellCheck(row, column, checked ? Qt::Checked : Qt::Unchecked);
}

QIcon ListBox::RowPicture(int row) const
{
    return row >= 0 && row < ListCount() ? m_model->row(row).picture : QIcon();
}

void ListBox::setRowPicture(int row, const QIcon& picture)
{
    if (row < 0 || row >= ListCount())
        return;
    m_model->rowRef(row).picture = picture;
    m_model->rowChanged(row, 0);
}

void ListBox::InvalidateRow(int row)
{
    // A negative row repaints the whole viewport.
    if (row < 0)
    {
        viewport()->update();
        return;
    }
    if (row < ListCount())
        viewport()->update(visualRect(m_model->index(row, 0)).adjusted(-10000, 0, 10000, 0));
}

// Selection -------------------------------------------------------------------------------------

int ListBox::ListIndex() const
{
    // The lowest selected row, or -1 when nothing is selected.
    const QItemSelection selection = selectionModel()->selection();
    int first = -1;
    for (const QItemSelectionRange& range : selection)
    {
        if (first < 0 || range.top() < first)
            first = range.top();
    }
    return first;
}

void ListBox::setListIndex(int row)
{
    // Any out-of-range row, -1 included, clears the selection instead.
    if (row < 0 || row >= ListCount())
    {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    anchorAtSingleRow({row}); // also when the row was selected already
}

int ListBox::SelCount() const
{
    // Ranges [2..5] and [4..7] sort to that order; the first counts 4 rows, the second starts
    // after 5 and adds 6 and 7, giving 6.
    int count = 0;
    const QItemSelection selection = selectionModel()->selection();
    // Ranges may overlap after extended clicks; count each row once.
    if (selection.size() == 1)
        return selection.first().height();
    QList<QPair<int, int>> spans;
    for (const QItemSelectionRange& range : selection)
        spans.append({range.top(), range.bottom()});
    std::sort(spans.begin(), spans.end());
    int lastEnd = -1;
    for (const auto& [top, bottom] : spans)
    {
        const int from = std::max(top, lastEnd + 1);
        if (bottom >= from)
            count += bottom - from + 1;
        lastEnd = std::max(lastEnd, bottom);
    }
    return count;
}

bool ListBox::Selected(int row) const
{
    if (row < 0 || row >= ListCount())
        return false;
    return selectionModel()->isRowSelected(row, QModelIndex());
}

void ListBox::setSelected(int row, bool selected)
{
    if (row < 0 || row >= ListCount())
        return;
    // In single selection, selecting a row replaces the previous one through setListIndex.
    if (selected && SelectionType() == 0)
    {
        setListIndex(row);
        return;
    }
    selectionModel()->select(m_model->index(row, 0), (selected ? QItemSelectionModel::Select
                                                                : QItemSelectionModel::Deselect)
                                                         | QItemSelectionModel::Rows);
}

void ListBox::selectRows(const QList<int>& rows)
{
    QItemSelection selection;
    // Each row is selected across every column, and ClearAndSelect drops whatever was selected
    // before.
    const int last = ColumnCount() - 1;
    for (int row : rows)
    {
        if (row >= 0 && row < ListCount())
            selection.select(m_model->index(row, 0), m_model->index(row, last));
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    anchorAtSingleRow(selectedRowNumbers());
}

int ListBox::SelectionType() const
{
    // Any type other than 1 gives single selection, which reads back as 0.
    return selectionMode() == QAbstractItemView::SingleSelection ? 0 : 1;
}

void ListBox::setSelectionType(int type)
{
    setSelectionMode(type == 1 ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

// View ------------------------------------------------------------------------------------------

int ListBox::ScrollPosition() const
{
    return verticalScrollBar()->value();
}

void ListBox::setScrollPosition(int row)
{
    // Rows added a moment ago are laid out later, from the event loop; until then the scroll
    // range does not include them and the new position would be cut back to the old end.
    // (Only then: a layout per refill would cost every keystroke of a search.)
    if (row > verticalScrollBar()->maximum())
        executeDelayedItemsLayout();
    verticalScrollBar()->setValue(row);
}

int ListBox::ScrollPositionX() const
{
    return horizontalScrollBar()->value();
}

void ListBox::setScrollPositionX(int x)
{
    horizontalScrollBar()->setValue(x);
}

int ListBox::DefaultRowHeight() const
{
    return m_defaultRowHeight;
}

void ListBox::setDefaultRowHeight(int height)
{
    m_defaultRowHeight = height;
    // Uniform row heights are cached by the view; a layout pass picks the new size up.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

int ListBox::effectiveRowHeight() const
{
    if (m_defaultRowHeight > 0)
        return m_defaultRowHeight;
    // With no default height (0 or less), rows are the font height plus 6.
    return fontMetrics().height() + 6;
}

void ListBox::setScrollBarHorizontal(bool on)
{
    m_scrollBarHorizontal = on;
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void ListBox::setScrollBarVertical(bool on)
{
    m_scrollBarVertical = on;
    setVerticalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

int ListBox::rowAtViewportY(int y) const
{
    // x = 1 finds the row whatever column lies under it.
    const QModelIndex index = indexAt(QPoint(1, y));
    return index.isValid() ? index.row() : -1;
}

// Sorting ---------------------------------------------------------------------------------------

void ListBox::setSortedColumn(int column)
{
    m_sortedColumn = column;
    updateSortIndicator();
}

void ListBox::setColumnSortDirection(int direction)
{
    // Any negative direction means descending; zero and positive mean ascending.
    m_sortDirection = direction < 0 ? -1 : 1;
    updateSortIndicator();
}

void ListBox::updateSortIndicator()
{
    // A negative column turns the indicator off.
    if (m_sortedColumn < 0)
    {
        header()->setSortIndicatorShown(false);
        return;
    }
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(m_sortedColumn, m_sortDirection > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void ListBox::Sort()
{
    // A column out of range or fewer than 2 rows leaves the order as it is.
    if (m_sortedColumn < 0 || m_sortedColumn >= ColumnCount() || ListCount() < 2)
        return;
    if (isEditing())
        closeOpenEditor(true);
    const int column = m_sortedColumn;
    const int direction = m_sortDirection;
    // The CompareRows callback may set result and return true; otherwise cell texts are compared
    // without case. Equal rows compare false both ways, in either direction, as the sort requires.
    m_model->sortRows([this, column, direction](int a, int b) {
        int result = 0;
        if (!(CompareRows && CompareRows(a, b, column, result)))
            result = QString::compare(m_model->cell(a, column), m_model->cell(b, column), Qt::CaseInsensitive);
        return direction > 0 ? result < 0 : result > 0;
    });
    viewport()->update();
}

void ListBox::headingClicked(int column)
{
    // A SortColumn callback that returns true takes the click over completely.
    if (SortColumn && SortColumn(column))
        return;
    if (!m_headingSortable)
        return;
    // Clicking the sorted column again flips the direction; another column keeps the current one.
    if (column == m_sortedColumn)
        m_sortDirection = -m_sortDirection;
    else
        m_sortedColumn = column;
    updateSortIndicator();
    Sort();
}

// Notifications ---------------------------------------------------------------------------------

void ListBox::openNotification()
{
    emit Open();
}

void ListBox::focusGainedNotification()
{
    emit GotFocus();
}

void ListBox::focusLostNotification()
{
    emit LostFocus();
}

void ListBox::cellEditorOpened(int row, int column)
{
    emit CellGotFocus(row, column);
}

void ListBox::cellEditorClosed(int row, int column)
{
    emit CellLostFocus(row, column);
}

// Each callback reports whether it handled the event; an unset callback counts as not handled.
bool ListBox::cellClickNotification(int row, int column, int x, int y)
{
    return CellClick && CellClick(row, column, x, y);
}

void ListBox::doubleClickNotification(const QPoint&)
{
    if (DoubleClick)
        DoubleClick();
}

bool ListBox::mouseDownNotification(int x, int y, bool)
{
    return MouseDown && MouseDown(x, y);
}

bool ListBox::keyDownNotification(const QString& key)
{
    return KeyDown && KeyDown(key);
}

bool ListBox::cellKeyDownNotification(int row, int column, const QString& key)
{
    return CellKeyDown && CellKeyDown(row, column, key);
}

bool ListBox::cellBackgroundPaintNotification(ListBoxGraphics& g, int row, int column)
{
    return CellBackgroundPaint && CellBackgroundPaint(g, row, column);
}

bool ListBox::cellTextPaintNotification(ListBoxGraphics& g, int row, int column)
{
    return CellTextPaint && CellTextPaint(g, row, column);
}

void ListBox::paintSelectionBackground(ListBoxGraphics& g, int, int, bool focused)
{
    // The cell is filled in one colour when the list has focus and in another when it has not, and
    // ForeColor is restored for the painting that follows.
    const QColor saved = g.ForeColor;
    g.ForeColor = focused ? QColor(56, 117, 215) : QColor(212, 212, 212);
    g.fillRect(0, 0, g.Width, g.Height);
    g.ForeColor = saved;
}

// Events ----------------------------------------------------------------------------------------

QString ListBox::keyText(const QKeyEvent* event)
{
    // Navigation and editing keys become a single control character each, so KeyDown sees a
    // one-character code; Backspace and Delete give the same code, as do Tab and Backtab. Other
    // keys give their text, which is empty for a modifier alone.
    switch (event->key())
    {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return QString(QChar(8));
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QString(QChar(9));
    case Qt::Key_Return:
        return QString(QChar(13));
    case Qt::Key_Enter:
        return QString(QChar(3));
    case Qt::Key_Escape:
        return QString(QChar(27));
    case Qt::Key_Left:
        return QString(QChar(28));
    case Qt::Key_Right:
        return QString(QChar(29));
    case Qt::Key_Up:
        return QString(QChar(30));
    case Qt::Key_Down:
        return QString(QChar(31));
    case Qt::Key_Home:
        return QString(QChar(1));
    case Qt::Key_End:
        return QString(QChar(4));
    case Qt::Key_PageUp:
        return QString(QChar(11));
    case Qt::Key_PageDown:
        return QString(QChar(12));
    default:
        return event->text();
    }
}

void ListBox::trackFocus(QWidget*, QWidget* now)
{
    // While an editor is parked, each focus move is passed to keyboardMoved first.
    if (m_parked.editor)
        keyboardMoved(now);
    // The list and its own cell editor count as one: opening an editor is no focus loss.
    const bool inside = now && (now == this || isAncestorOf(now));
    // Only crossings between inside and outside are reported.
    if (inside == m_focusReported)
        return;
    m_focusReported = inside;
    if (inside)
        focusGainedNotification();
    else
        focusLostNotification();
}

void ListBox::showEvent(QShowEvent* event)
{
    QTreeView::showEvent(event);
    // On the first show only: the viewport now has a width for the columns, and Open is emitted
    // once.
    if (!m_opened)
    {
        m_opened = true;
        applyColumnWidths();
        openNotification();
    }
}

void ListBox::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    // The viewport is repainted so that cells painted by focus state follow the change.
    viewport()->update();
}

void ListBox::focusOutEvent(QFocusEvent* event)
{
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

void ListBox::keyPressEvent(QKeyEvent* event)
{
    const QString key = keyText(event);
    // KeyDown sees the key first; returning true consumes it.
    if (!key.isEmpty() && keyDownNotification(key))
    {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
    {
        // Unclaimed Tab moves the focus on, as in any other control.
        QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    }
    const bool upOrDown = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    if (upOrDown && SelCount() == 0 && ListCount() > 0
        && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
    {
        // With no row selected the arrows start at an end: Down at the first row, Up at the
        // last, whatever row the item view last had as its current one.
        const int row = event->key() == Qt::Key_Down ? 0 : LastIndex();
        setListIndex(row);
        scrollTo(m_model->index(row, 0));
        event->accept();
        return;
    }
    currentToAnchor();
    const QPersistentModelIndex before = currentIndex();
    const bool extending = extendsSelection(before, event);
    const int moves = m_anchorMoves;
    // m_extending is set only for the base class's key handling.
    m_extending = extending ? Extension::ToCurrent : Extension::None;
    QTreeView::keyPressEvent(event);
    m_extending = Extension::None;
    // A plain or Ctrl arrow that moved on without leaving one row selected: the item view's
    // anchor (the new current row) leads.
    if (!extending && m_anchorMoves == moves && before != currentIndex())
        m_anchor = QPersistentModelIndex();
}

QPoint ListBox::toControl(const QPoint& viewportPos) const
{
    return viewport()->mapTo(this, viewportPos);
}

void ListBox::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // A right press is contextual; MouseDown gets the flag along with the point.
    m_contextualPress = event->button() == Qt::RightButton;
    m_pressShift = 0;
    // The record the user pressed on, followed through whatever the press set off. When it has
    // left the list, nothing is picked in its place.
    const PressTarget target = pressTarget(event);
    const QPersistentModelIndex& index = target.record;
    const bool onRecord = index.isValid();
    // Checked before and after the callbacks, since any of them can take the record out of the
    // list; once it is gone the press is accepted and goes no further.
    auto gone = [&] {
        m_pressDropped = target.gone || (onRecord && !index.isValid());
        if (m_pressDropped)
            event->accept();
        return m_pressDropped;
    };
    // The pressed record is kept for a double click that follows.
    m_pressRecord = index;
    m_pressColumn = onRecord ? index.column() : 0;
    m_pressOnRecord = onRecord;
    m_pressTime.start();
    if (gone())
        return;
    // The press point is shifted vertically by m_pressShift before callbacks see it.
    m_pressShift = shiftToRecord(index, at);
    const QPoint pressed = at + QPoint(0, m_pressShift);
    const QPoint pos = toControl(pressed);
    if (mouseDownNotification(pos.x(), pos.y(), m_contextualPress))
    {
        event->accept();
        return;
    }
    if (index.isValid() && event->button() == Qt::LeftButton)
    {
        // CellClick gets the point relative to the cell's top left.
        const QPoint inCell = pressed - visualRect(index).topLeft();
        if (cellClickNotification(index.row(), index.column(), inCell.x(), inCell.y()))
        {
            event->accept();
            return;
        }
    }
    // A press anywhere but the cell being edited closes the editor.
    if (m_editor && !(index.isValid() && index.row() == m_editRow && index.column() == m_editColumn))
        closeOpenEditor(true);
    if (gone())
        return;
    // Recomputed, since the callbacks and the closed editor may have moved the record.
    m_pressShift = shiftToRecord(index, at);
    forShiftedPress(event, [this](QMouseEvent* e) { pressInView(e); });
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click acts on the record of the first, wherever what came
    // between them took it (a search applied as the second press came refills the list), and on
    // nothing once that record has left the list.
    if (m_pressOnRecord && !m_pressRecord.isValid())
        m_pressDropped = true;
    if (!m_pressDropped)
    {
        // The shift is taken toward the record of the first press, not whatever now lies under the
        // pointer.
        m_pressShift = shiftToRecord(m_pressRecord, event->position().toPoint());
        // Keep the base's selection handling, but not its item activation (which could edit).
        forShiftedPress(event, [this](QMouseEvent* e) {
            pressInView(e);
            doubleClickNotification(toControl(e->position().toPoint()));
        });
    }
    event->accept();
}

void ListBox::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The cells paint every look themselves (selection included): no style row panel, hover or
    // focus frame on top.
    QStyleOptionViewItem plain = option;
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    QTreeView::drawRow(painter, plain, index);
}

void ListBox::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    // Percentages and shares depend on the new viewport width.
    applyColumnWidths();
}

bool ListBox::eventFilter(QObject* watched, QEvent* event)
{
    // A heading press reaches MouseDown in the control's coordinates; returning true keeps the
    // header from seeing it, so no click or sort follows.
    if (watched == header()->viewport() && event->type() == QEvent::MouseButtonPress)
    {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = header()->viewport()->mapTo(this, mouse->position().toPoint());
        m_contextualPress = mouse->button() == Qt::RightButton;
        if (mouseDownNotification(pos.x(), pos.y(), m_contextualPress))
            return true;
    }
    return QTreeView::eventFilter(watched, event);
}

