// ListBox: dragging rows out, reordering them inside the list, and drops from elsewhere.
#include "platform/ListBox.h"

#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QScopeGuard>

#include <algorithm>

// Drag and drop ---------------------------------------------------------------------------------

void ListBox::setDragReorderRows(bool on)
{
    m_dragReorder = on;
    setDragEnabled(m_dragReorder || m_dragOut);
    if (on)
        setAcceptDrops(true);
}

void ListBox::setDragOut(bool on)
{
    m_dragOut = on;
    setDragEnabled(m_dragReorder || m_dragOut);
}

void ListBox::AcceptTextDrop()
{
    AcceptDropFormat(QStringLiteral("text/plain"));
}

void ListBox::AcceptDropFormat(const QString& mimeType)
{
    if (!m_acceptFormats.contains(mimeType, Qt::CaseInsensitive))
        m_acceptFormats.append(mimeType);
    setAcceptDrops(true);
}

void ListBox::AcceptFileDrop(const QString& fileType)
{
    if (!m_acceptFileTypes.contains(fileType, Qt::CaseInsensitive))
        m_acceptFileTypes.append(fileType);
    setAcceptDrops(true);
}

bool ListBox::acceptsDropKind(const QMimeData* data) const
{
    if (!data)
        return false;
    for (const QString& format : m_acceptFormats)
        if (data->hasFormat(format))
            return true;
    if (m_acceptFileTypes.isEmpty() || !data->hasUrls())
        return false;
    // The first file decides: it is the one a drop hands on.
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return false;
    const QString suffix = QFileInfo(urls.first().toLocalFile()).suffix();
    return m_acceptFileTypes.contains(suffix, Qt::CaseInsensitive);
}

void ListBox::startDrag(Qt::DropActions)
{
    QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    std::sort(rows.begin(), rows.end());
    QMimeData* data = m_model->mimeData(rows);
    // Mark the rows as this list's own, so only this list reorders with them.
    data->setData(ListBoxModel::internalMoveMime(),
                  QByteArray::number(quintptr(this)) + ' ' + data->data(ListBoxModel::internalMoveMime()));
    // From here until the drag ends, a drop of it on this list moves the records it carries,
    // wherever a sort took them (a refill takes them out of the list).
    m_dragData = data;
    m_draggedRows = QList<QPersistentModelIndex>(rows.begin(), rows.end());
    const auto dragEnds = qScopeGuard([this] {
        m_dragData = nullptr;
        m_draggedRows.clear();
    });
    const QPersistentModelIndex first = rows.first();
    bool hostDrag = false;
    if (m_dragOut && DragRow)
        hostDrag = DragRow(data, first.row());
    if (!hostDrag && !m_dragReorder)
    {
        delete data;
        return;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    QPixmap pixmap;
    if (hostDrag && DragPicture)
        pixmap = DragPicture(first.row());
    if (pixmap.isNull()) {
        const QRect shown = visualRect(first);
        pixmap = QPixmap(std::max(1, viewport()->width()), std::max(1, shown.height()));
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setOpacity(0.7);
        viewport()->render(&p, QPoint(), QRegion(0, shown.y(), viewport()->width(), shown.height()));
    }
    drag->setPixmap(pixmap);
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
}

bool ListBox::isInternalMove(const QDropEvent* event) const
{
    if (!m_dragReorder || !event->mimeData()->hasFormat(ListBoxModel::internalMoveMime()))
        return false;
    const QByteArray payload = event->mimeData()->data(ListBoxModel::internalMoveMime());
    return payload.split(' ').value(0) == QByteArray::number(quintptr(this));
}

namespace {

// A drag from elsewhere, by what it carries: one of the drop kinds the list registered, and not
// refused by the DragEnter hook. This alone decides the drag's enter, wherever on the list it
// comes in: Qt sends a widget that refused a drag's enter no move and no drop of that drag until
// it leaves, so an enter refused through the empty area below the rows would keep the drag from
// every row it then goes on to.
bool takesWhatItCarries(const ListBox& box, const QDropEvent* event)
{
    return box.acceptDrops() && box.acceptsDropKind(event->mimeData())
        && !(box.DragEnter && box.DragEnter(event->mimeData(), event->dropAction()));
}

// The same drag at a move or at the drop, at pos in the list's coordinates: taken when it carries
// what the list takes, unless the DragOver hook refuses it there (returns true). A drop the list
// does not take is refused, so that a move from a text field keeps its text.
bool takeOutsideDrag(ListBox& box, QDropEvent* event, const QPoint& pos)
{
    if (!takesWhatItCarries(box, event)
        || (box.DragOver && box.DragOver(pos.x(), pos.y(), event->mimeData(), event->dropAction())))
    {
        event->ignore();
        return false;
    }
    event->acceptProposedAction();
    return true;
}

} // namespace

void ListBox::dragEnterEvent(QDragEnterEvent* event)
{
    if (isInternalMove(event))
    {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    // The place decides at the move Qt sends right after an accepted enter, and at every one after.
    if (takesWhatItCarries(*this, event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ListBox::dragMoveEvent(QDragMoveEvent* event)
{
    m_dropRow = rowAtViewportY(event->position().toPoint().y());
    if (isInternalMove(event))
    {
        QTreeView::dragMoveEvent(event);
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    if (takeOutsideDrag(*this, event, toControl(event->position().toPoint())))
        viewport()->update();
}

void ListBox::dragLeaveEvent(QDragLeaveEvent* event)
{
    QTreeView::dragLeaveEvent(event);
    m_dropRow = -1;
    emit DragExit();
}

void ListBox::dropEvent(QDropEvent* event)
{
    m_dropRow = rowAtViewportY(event->position().toPoint().y());
    if (isInternalMove(event))
    {
        internalMoveDrop(event);
        event->setDropAction(Qt::CopyAction); // the rows are moved here; the source deletes nothing
        event->accept();
        stopAutoScroll();
        setState(NoState);
        viewport()->update();
        return;
    }
    if (!takeOutsideDrag(*this, event, toControl(event->position().toPoint())))
    {
        m_dropRow = -1;
        return;
    }
    emit DropObject(event->mimeData(), event->dropAction());
    m_dropRow = -1;
}

int ListBox::reorderTarget(const QPoint& viewportPos) const
{
    const QModelIndex index = indexAt(viewportPos);
    if (!index.isValid())
        return ListCount();
    const QRect rect = visualRect(index);
    return viewportPos.y() >= rect.center().y() ? index.row() + 1 : index.row();
}

QList<int> ListBox::carriedRows(const QMimeData* data) const
{
    QList<int> rows;
    if (m_dragData && data == m_dragData)
    {
        // This list's drag under way: the rows where its records stand now.
        for (const QPersistentModelIndex& row : m_draggedRows)
            if (row.isValid())
                rows.append(row.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    QList<QByteArray> parts = data->data(ListBoxModel::internalMoveMime()).split(' ');
    parts.removeFirst(); // the list's mark
    for (const QByteArray& part : parts)
    {
        bool ok = false;
        const int row = part.toInt(&ok);
        if (ok && row >= 0 && row < ListCount())
            rows.append(row);
    }
    return rows;
}

bool ListBox::internalMoveDrop(QDropEvent* event)
{
    const QList<int> rows = carriedRows(event->mimeData());
    if (rows.isEmpty())
        return false;
    int target = reorderTarget(event->position().toPoint());
    // The new position as the framework reports it: where the first moved row ends up.
    int newPosition = target;
    for (int row : rows)
    {
        if (row < target)
            --newPosition;
    }
    if (DragReorderRows && DragReorderRows(newPosition, -1))
        return true;
    ++m_changeHeld; // the moved rows end up selected again: one change
    m_model->beginUpdate();
    std::vector<ListBoxRow> moved;
    for (int i = int(rows.size()) - 1; i >= 0; --i)
    {
        moved.insert(moved.begin(), m_model->row(rows.at(i)));
        m_model->removeRow(rows.at(i));
    }
    for (size_t i = 0; i < moved.size(); ++i)
        m_model->insertRow(newPosition + int(i), std::move(moved[i]));
    m_model->endUpdate();
    QList<int> selected;
    for (int i = 0; i < int(moved.size()); ++i)
        selected.append(newPosition + i);
    selectRows(selected);
    --m_changeHeld;
    reportSelection();
    return true;
}
