// ListBox: where a Shift click or arrow extends the selection from.
//
// The item view extends from the row of the user's last plain click or arrow key. A row the
// program selects (type-ahead, a new row, a refill) is no click, so a Shift click after it would
// stretch from a row selected long before, often out of view. As the platform's lists do, an
// extension starts from the row last made the only selected row, whoever selected it; the item
// view's own anchor leads again once the user clicks or moves on without leaving a single row.
#include "platform/ListBox.h"

#include <QMouseEvent>

#include <algorithm>

void ListBox::anchorAtSingleRow(const QList<int>& selected)
{
    if (selected.size() != 1)
        return;
    m_anchor = QPersistentModelIndex(m_model->index(selected.first(), 0));
    ++m_anchorMoves;
}

bool ListBox::extendsSelection(const QModelIndex& index, const QEvent* event) const
{
    return SelectionType() == 1 && (selectionCommand(index, event) & QItemSelectionModel::Current);
}

void ListBox::pressInView(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool extending = extendsSelection(index, event);
    const int moves = m_anchorMoves;
    m_extending = extending ? Extension::ToCurrent : Extension::None;
    m_extendingPress = extending && event->button() == Qt::LeftButton;
    QTreeView::mousePressEvent(event);
    m_extending = Extension::None;
    // A plain or Ctrl click that did not leave one row selected: the item view's anchor (the row
    // pressed) leads.
    if (!extending && m_anchorMoves == moves)
        m_anchor = QPersistentModelIndex();
}

void ListBox::mouseMoveEvent(QMouseEvent* event)
{
    if (holdsUndeliveredPress())
        deliverHeldPress(true);
    // A press the item view never got starts no drag and stretches no selection.
    if (m_pressDropped && event->buttons() != Qt::NoButton)
    {
        event->accept();
        return;
    }
    // Dragging on after a Shift press goes on extending from the anchor.
    if (m_extendingPress && (event->buttons() & Qt::LeftButton))
        m_extending = Extension::ToPointer;
    forShiftedPress(event, [this](QMouseEvent* e) { QTreeView::mouseMoveEvent(e); });
    m_extending = Extension::None;
}

void ListBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (holdsUndeliveredPress())
        deliverHeldPress(false);
    if (m_pressDropped)
        event->accept();
    else
        forShiftedPress(event, [this](QMouseEvent* e) { QTreeView::mouseReleaseEvent(e); });
    if (!(event->buttons() & Qt::LeftButton))
        m_extendingPress = false;
}

void ListBox::currentToAnchor()
{
    // While the anchor is still the only selected row, an arrow moves on from it, wherever the
    // current index was left (a program's selection need not move it).
    if (!m_anchor.isValid() || SelCount() != 1 || !Selected(m_anchor.row()))
        return;
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() == m_anchor.row())
        return;
    const int column = current.isValid() ? current.column() : 0;
    selectionModel()->setCurrentIndex(m_model->index(m_anchor.row(), column), QItemSelectionModel::NoUpdate);
}

void ListBox::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    const bool extending = m_extending != Extension::None && (command & QItemSelectionModel::Current);
    if (extending && !selectionModel()->hasSelection())
    {
        // With no row selected there is nothing to extend: the row pressed or moved to alone,
        // as without Shift (the item view would stretch from its current row, which no one chose
        // and nothing shows, or from the top of the view).
        const QModelIndex current = currentIndex();
        if (current.isValid())
            selectionModel()->select(current, command | QItemSelectionModel::Clear | QItemSelectionModel::Rows);
        return;
    }
    if (!extending || !m_anchor.isValid())
    {
        QTreeView::setSelection(rect, command);
        return;
    }
    // The rows from the anchor to the row pressed or moved to (the current row by now), or to
    // the row under the pointer of a drag (the end of the view's rectangle, which runs from its
    // own anchor point); nothing else stays selected (the view would keep rows from before its
    // own anchor).
    const QModelIndex current = currentIndex();
    int last = m_extending == Extension::ToPointer ? rowAtViewportY(rect.bottom()) : -1;
    if (last < 0)
        last = current.isValid() ? current.row() : m_anchor.row();
    const int first = m_anchor.row();
    const QItemSelection rows(m_model->index(std::min(first, last), 0),
                              m_model->index(std::max(first, last), std::max(0, ColumnCount() - 1)));
    selectionModel()->select(rows, command | QItemSelectionModel::Clear | QItemSelectionModel::Rows);
}
