// ListBox: a press that ends an in-place edit.
//
// Ending an edit may move the rows at once (a host sorts by the new text), before the press that
// ended it is handled. The press is meant for the row the user saw under the pointer, so it acts
// on that row's record wherever the rows went; its moves, release and a double click follow it
// there, so a drag starts from that record and carries it.
#include "platform/ListBox.h"

#include <QMouseEvent>
#include <QTimer>

void ListBox::noteRowsBeforeEditEnds()
{
    m_rowsAtEditEnd.clear();
    const int first = rowAtViewportY(0);
    if (first < 0)
        return;
    for (int row = first; row < ListCount(); ++row) {
        const QModelIndex index = m_model->index(row, 0);
        const QRect rect = visualRect(index);
        if (rect.top() >= viewport()->height())
            break;
        m_rowsAtEditEnd.push_back({rect.top(), rect.bottom(), QPersistentModelIndex(index)});
    }
    // Only the press that is taking the focus just now may use them; one on the heading or a
    // scroll bar never reaches the rows.
    QTimer::singleShot(0, this, [this] { m_rowsAtEditEnd.clear(); });
}

QModelIndex ListBox::recordUnderPress(const QPoint& viewportPos)
{
    std::vector<RowInView> seen;
    seen.swap(m_rowsAtEditEnd);
    for (const RowInView& row : seen) {
        if (viewportPos.y() >= row.top && viewportPos.y() <= row.bottom && row.record.isValid())
            return m_model->index(row.record.row(), std::max(0, columnAt(viewportPos.x())));
    }
    return indexAt(viewportPos);
}

int ListBox::shiftToRecord(const QModelIndex& record, const QPoint& viewportPos)
{
    if (!record.isValid() || indexAt(viewportPos).row() == record.row())
        return 0;
    scrollTo(record); // the edit's end may have taken it out of view
    return visualRect(record).center().y() - viewportPos.y();
}

void ListBox::forShiftedPress(QMouseEvent* event, const std::function<void(QMouseEvent*)>& handle)
{
    if (m_pressShift == 0) {
        handle(event);
        return;
    }
    const QPointF by(0, m_pressShift);
    QMouseEvent moved(event->type(), event->position() + by, event->scenePosition() + by, event->globalPosition() + by,
                      event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
    moved.setTimestamp(event->timestamp());
    moved.setAccepted(event->isAccepted());
    handle(&moved);
    event->setAccepted(moved.isAccepted());
}
