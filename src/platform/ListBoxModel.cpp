/*
 * Holds a ListBox's rows and per-column settings as a flat Qt table model. Rows are either stored
 * in m_rows or lent as pointers together with an owner handle; methods that change rows in place
 * first call ownRows, which copies lent rows into m_rows. Headings, alignments, types and editable
 * flags are lists grown on demand, with defaults for columns never set. Each change signals views
 * on its own unless beginUpdate and endUpdate bracket it; the whole batch is then reported as one
 * reset when the outermost endUpdate runs.
 */
#include "platform/ListBoxModel.h"

#include <QMimeData>

#include <algorithm>

ListBoxModel::ListBoxModel(QObject* parent) : QAbstractTableModel(parent)
{
}

int ListBoxModel::rowCount(const QModelIndex& parent) const
{
    // Only the invisible root has rows or columns; any valid parent gets 0, keeping the table
    // flat.
    return parent.isValid() ? 0 : count();
}

int ListBoxModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant ListBoxModel::data(const QModelIndex& index, int role) const
{
    // Out-of-range rows yield an empty variant; a column past the row's stored cells reads as an
    // empty string.
    if (!index.isValid() || index.row() >= count())
        return {};
    const ListBoxRow& r = row(index.row());
    const int c = index.column();
    switch (role)
    {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return c < r.cells.size() ? r.cells.at(c) : QString();
    case Qt::CheckStateRole:
        // Only columns of type 2 report a check state; any other column returns an empty variant,
        // so a view draws no box there.
        if (columnType(c) == 2)
            return int(c < r.checks.size() ? Qt::CheckState(r.checks.at(c)) : Qt::Unchecked);
        return {};
    case Qt::DecorationRole:
        if (c == 0 && !r.picture.isNull())
            return r.picture;
        return {};
    case Qt::TextAlignmentRole:
        return int(columnAlignment(c) | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool ListBoxModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= count())
        return false;
    if (role == Qt::EditRole || role == Qt::DisplayRole)
    {
        // setCell ignores unchanged text, so a true return does not mean a change signal was sent.
        setCell(index.row(), index.column(), value.toString());
        return true;
    }
    if (role == Qt::CheckStateRole)
    {
        setCellCheck(index.row(), index.column(), Qt::CheckState(value.toInt()));
        return true;
    }
    return false;
}

QVariant ListBoxModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return heading(section);
    if (role == Qt::TextAlignmentRole)
        return int(columnAlignment(section) | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags ListBoxModel::flags(const QModelIndex& index) const
{
    // The invalid index is the root; making it drop-enabled lets a drop land on the empty area
    // below the last row.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    // Rows never have children: the tree view then skips asking each row for them on every layout.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
    if (columnEditable(index.column()))
        f |= Qt::ItemIsEditable;
    if (columnType(index.column()) == 2)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

Qt::DropActions ListBoxModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

QStringList ListBoxModel::mimeTypes() const
{
    return {internalMoveMime(), QStringLiteral("text/plain"), QStringLiteral("text/uri-list")};
}

QMimeData* ListBoxModel::mimeData(const QModelIndexList& indexes) const
{
    // Each selected row appears once, however many of its columns are in indexes, sorted ascending
    // and space-separated: indexes on rows 3, 1, 3 give "1 3", with trimmed() dropping the
    // trailing space.
    auto* data = new QMimeData;
    QByteArray rows;
    QList<int> seen;
    for (const QModelIndex& index : indexes)
    {
        if (!seen.contains(index.row()))
            seen.append(index.row());
    }
    std::sort(seen.begin(), seen.end());
    for (int r : seen)
        rows += QByteArray::number(r) + ' ';
    data->setData(internalMoveMime(), rows.trimmed());
    return data;
}

QString ListBoxModel::internalMoveMime()
{
    return QStringLiteral("application/x-quillory-listbox-rows");
}

void ListBoxModel::setColumns(int count)
{
    // At least one column always exists: a count of 0 or less becomes 1.
    count = std::max(1, count);
    if (count == m_columns)
        return;
    // Inside an update batch the outermost endUpdate already resets, so no reset is started here.
    if (m_updateDepth == 0)
        beginResetModel();
    m_columns = count;
    if (m_updateDepth == 0)
        endResetModel();
}

void ListBoxModel::setHeading(int column, const QString& text)
{
    if (column < 0)
        return;
    // Grows the list with empty headings up to the column, so headings can be set in any order.
    while (m_headings.size() <= column)
        m_headings.append(QString());
    m_headings[column] = text;
    if (m_updateDepth == 0 && column < m_columns)
        emit headerDataChanged(Qt::Horizontal, column, column);
}

QString ListBoxModel::heading(int column) const
{
    return column >= 0 && column < m_headings.size() ? m_headings.at(column) : QString();
}

void ListBoxModel::setColumnAlignment(int column, Qt::Alignment alignment)
{
    if (column < 0)
        return;
    while (m_alignments.size() <= column)
        m_alignments.append(Qt::AlignLeft);
    m_alignments[column] = alignment;
    // A row count of zero skips the signal, since index(count() - 1, column) would be invalid.
    if (m_updateDepth == 0 && count() > 0 && column < m_columns)
        emit dataChanged(index(0, column), index(count() - 1, column), {Qt::TextAlignmentRole});
}

Qt::Alignment ListBoxModel::columnAlignment(int column) const
{
    return column >= 0 && column < m_alignments.size() ? m_alignments.at(column) : Qt::Alignment(Qt::AlignLeft);
}

void ListBoxModel::setColumnType(int column, int type)
{
    if (column < 0)
        return;
    // Columns never set read as type 0.
    while (m_types.size() <= column)
        m_types.append(0);
    m_types[column] = type;
}

int ListBoxModel::columnType(int column) const
{
    return column >= 0 && column < m_types.size() ? m_types.at(column) : 0;
}

void ListBoxModel::setColumnEditable(int column, bool editable)
{
    if (column < 0)
        return;
    // Columns never set are editable by default.
    while (m_editable.size() <= column)
        m_editable.append(true);
    m_editable[column] = editable;
}

bool ListBoxModel::columnEditable(int column) const
{
    return column >= 0 && column < m_editable.size() ? m_editable.at(column) : true;
}

void ListBoxModel::appendRow(ListBoxRow row)
{
    ownRows();
    // Inside a batch the row is simply added; the outer reset covers it.
    if (m_updateDepth > 0)
    {
        m_rows.push_back(std::move(row));
        return;
    }
    const int at = count();
    beginInsertRows(QModelIndex(), at, at);
    m_rows.push_back(std::move(row));
    endInsertRows();
}

void ListBoxModel::insertRow(int index, ListBoxRow row)
{
    // Out-of-range positions are clamped: -5 inserts at the top, anything past the end appends.
    index = std::clamp(index, 0, count());
    ownRows();
    if (m_updateDepth > 0)
    {
        m_rows.insert(m_rows.begin() + index, std::move(row));
        return;
    }
    beginInsertRows(QModelIndex(), index, index);
    m_rows.insert(m_rows.begin() + index, std::move(row));
    endInsertRows();
}

void ListBoxModel::removeRow(int index)
{
    if (index < 0 || index >= count())
        return;
    ownRows();
    if (m_updateDepth > 0)
    {
        m_rows.erase(m_rows.begin() + index);
        return;
    }
    // m_removing stays true only while the remove signals and the erase run.
    m_removing = true;
    beginRemoveRows(QModelIndex(), index, index);
    m_rows.erase(m_rows.begin() + index);
    endRemoveRows();
    m_removing = false;
}

void ListBoxModel::clear()
{
    // Inside a batch the rows are dropped quietly; outside one, an already empty model sends no
    // reset.
    if (m_updateDepth > 0)
    {
        setRowsQuietly({});
        return;
    }
    if (count() == 0)
        return;
    beginResetModel();
    setRowsQuietly({});
    endResetModel();
}

void ListBoxModel::setRows(std::vector<ListBoxRow>&& rows)
{
    if (m_updateDepth > 0)
    {
        setRowsQuietly(std::move(rows));
        return;
    }
    beginResetModel();
    setRowsQuietly(std::move(rows));
    endResetModel();
}

void ListBoxModel::setRowsQuietly(std::vector<ListBoxRow>&& rows)
{
    // Also drops any lent pointers and releases the owner handle, so the model goes back to owned
    // storage.
    m_rows = std::move(rows);
    m_lentRows.clear();
    m_rowOwner.reset();
    m_lent = false;
}

// Lent rows are read through pointers with no copy made; owner is held until ownRows or a
// replacement releases it.
void ListBoxModel::lendRows(std::vector<const ListBoxRow*>&& rows, std::shared_ptr<const void> owner)
{
    if (m_updateDepth == 0)
        beginResetModel();
    m_rows.clear();
    m_lentRows = std::move(rows);
    m_rowOwner = std::move(owner);
    m_lent = true;
    if (m_updateDepth == 0)
        endResetModel();
}

// Copy on first write: each lent row is copied in order, after which m_lent is false and later
// calls return at once.
void ListBoxModel::ownRows()
{
    if (!m_lent)
        return;
    std::vector<ListBoxRow> copies;
    copies.reserve(m_lentRows.size());
    for (const ListBoxRow* row : m_lentRows)
        copies.push_back(*row);
    setRowsQuietly(std::move(copies));
}

void ListBoxModel::moveRow(int from, int to)
{
    // to is the insertion point before row to, as beginMoveRows expects; to equal to from or from
    // + 1 would leave the order unchanged, so both return early.
    if (from < 0 || from >= count() || to < 0 || to > count() || to == from || to == from + 1)
        return;
    ownRows();
    const bool notify = m_updateDepth == 0;
    if (notify)
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), to);
    ListBoxRow moved = std::move(m_rows[size_t(from)]);
    m_rows.erase(m_rows.begin() + from);
    // After the erase, rows past from have shifted up one: moving row 2 to 5 inserts at 4, just
    // before the old row 5.
    m_rows.insert(m_rows.begin() + (to > from ? to - 1 : to), std::move(moved));
    if (notify)
        endMoveRows();
}

void ListBoxModel::rowChanged(int row, int column)
{
    if (m_updateDepth > 0 || row < 0 || row >= count())
        return;
    // A negative column marks the whole row, from 0 to m_columns - 1.
    const int first = column < 0 ? 0 : column;
    const int last = column < 0 ? m_columns - 1 : column;
    emit dataChanged(index(row, first), index(row, last));
}

void ListBoxModel::beginUpdate()
{
    // Post-increment: only the outermost beginUpdate starts a reset; nested calls only count.
    if (m_updateDepth++ == 0)
        beginResetModel();
}

void ListBoxModel::endUpdate()
{
    // An unmatched endUpdate does nothing instead of driving the depth below zero.
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth == 0)
        endResetModel();
}

QString ListBoxModel::cell(int row, int column) const
{
    if (row < 0 || row >= count() || column < 0)
        return {};
    const QStringList& cells = this->row(row).cells;
    return column < cells.size() ? cells.at(column) : QString();
}

void ListBoxModel::setCell(int row, int column, const QString& text)
{
    if (row < 0 || row >= count() || column < 0)
        return;
    const QStringList& shown = this->row(row).cells;
    // No-op when the text is equal, or when the cell lies past the stored cells and the new text
    // is empty (it already reads as empty); this skips copying lent rows and emitting a change.
    if (column < shown.size() ? shown.at(column) == text : text.isEmpty())
        return;
    ownRows();
    QStringList& cells = m_rows[size_t(row)].cells;
    while (cells.size() <= column)
        cells.append(QString());
    cells[column] = text;
    // A column past m_columns signals the whole row, since index(row, column) would be invalid.
    rowChanged(row, column < m_columns ? column : -1);
}

QVariant ListBoxModel::cellTag(int row, int column) const
{
    if (row < 0 || row >= count() || column < 0)
        return {};
    const QList<QVariant>& tags = this->row(row).cellTags;
    return column < tags.size() ? tags.at(column) : QVariant();
}

void ListBoxModel::setCellTag(int row, int column, const QVariant& tag)
{
    if (row < 0 || row >= count() || column < 0)
        return;
    // Tags change without any signal; data() does not report them.
    ownRows();
    QList<QVariant>& tags = m_rows[size_t(row)].cellTags;
    while (tags.size() <= column)
        tags.append(QVariant());
    tags[column] = tag;
}

Qt::CheckState ListBoxModel::cellCheck(int row, int column) const
{
    if (row < 0 || row >= count() || column < 0)
        return Qt::Unchecked;
    const QList<quint8>& checks = this->row(row).checks;
    return column < checks.size() ? Qt::CheckState(checks.at(column)) : Qt::Unchecked;
}

void ListBoxModel::setCellCheck(int row, int column, Qt::CheckState state)
{
    if (row < 0 || row >= count() || column < 0)
        return;
    ownRows();
    QList<quint8>& checks = m_rows[size_t(row)].checks;
    while (checks.size() <= column)
        checks.append(quint8(Qt::Unchecked));
    checks[column] = quint8(state);
    rowChanged(row, column < m_columns ? column : -1);
}

void ListBoxModel::sortRows(const std::function<bool(int a, int b)>& less)
{
    ownRows();
    const bool notify = m_updateDepth == 0;
    if (notify)
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes (selection, current row) follow their rows.
    const QModelIndexList before = notify ? persistentIndexList() : QModelIndexList();
    std::vector<int> order(m_rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // less receives row numbers as the rows stood before sorting; the stable sort keeps rows that
    // compare equal in their old order.
    std::stable_sort(order.begin(), order.end(),
                     less);
    std::vector<ListBoxRow> sorted;
    sorted.reserve(m_rows.size());
    std::vector<int> newPos(m_rows.size());
    for (size_t i = 0; i < order.size(); ++i)
    {
        // newPos maps old row to new row: order [2, 0, 1] gives newPos[2]=0, newPos[0]=1,
        // newPos[1]=2.
        newPos[size_t(order[i])] = int(i);
        sorted.push_back(std::move(m_rows[size_t(order[i])]));
    }
    m_rows = std::move(sorted);
    if (notify)
    {
        QModelIndexList after;
        after.reserve(before.size());
        // Each persistent index keeps its column and moves to its row's new position.
        for (const QModelIndex& idx : before)
            after.append(index(newPos[size_t(idx.row())], idx.column()));
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
}
