// ListBox: a press acts on the record the user pressed.
//
// Before a press is handed to the widget under the pointer, the application gives that widget
// the focus, and taking the focus from another field or from an open cell editor ends its edit.
// Ending an edit may sort the list (the record moves and the list scrolls to it), show a message
// with its own event loop, or start work that disables the list; any of that happens before the
// list sees the press. So every press on the rows is noted as it reaches the window, before any
// of that: the record under the pointer and how far down its row. The press then acts on that
// record wherever the rows went; its moves, release and a double click follow it there (the
// double click through a refill too: a search applied as the second press comes builds every
// row anew), so a drag starts from that record and carries it (or the selection it was pressed
// in). A press that found the list disabled by what it set off is handed to the list when it
// takes presses again, unless the user pressed anywhere else meanwhile.
#include "platform/ListBox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace {

// Counts the presses that reach any window of the program.
quint64 pressSerial = 0;

} // namespace

// Sees every press as it reaches a window, before the application moves the focus for it.
class ListBoxPressWatch : public QObject
{
public:
    using QObject::QObject;

    static void install()
    {
        static QPointer<ListBoxPressWatch> watch;
        if (watch || !qApp)
            return;
        watch = new ListBoxPressWatch(qApp);
        qApp->installEventFilter(watch);
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress || !receiver->isWindowType())
            return false;
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        // The second press of a double click reaches the widget as the double click, which
        // follows the first press.
        if (mouse->flags().testFlag(Qt::MouseEventCreatedDoubleClick))
            return false;
        ++pressSerial;
        const QWindow* window = static_cast<const QWindow*>(receiver);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() != window)
                continue;
            const QPoint at = mouse->position().toPoint();
            QWidget* under = top->childAt(at);
            auto* list = under ? qobject_cast<ListBox*>(under->parentWidget()) : nullptr;
            if (list && under == list->viewport())
                list->pressArriving(*mouse, under->mapFrom(top, at));
            break;
        }
        return false;
    }
};

void ListBox::installPressWatch()
{
    ListBoxPressWatch::install();
}

void ListBox::pressArriving(const QMouseEvent& event, const QPoint& viewportPos)
{
    ArrivingPress press;
    press.serial = pressSerial;
    press.timestamp = event.timestamp();
    press.button = event.button();
    press.modifiers = event.modifiers();
    press.pos = viewportPos;
    const QModelIndex index = indexAt(viewportPos);
    press.record = index;
    press.onRecord = index.isValid();
    press.inRow = index.isValid() ? viewportPos.y() - visualRect(index).top() : 0;
    press.tookPresses = isEnabled();
    m_arriving = press;
    m_pressDropped = true; // until the list gets it
}

ListBox::PressTarget ListBox::pressTarget(const QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const bool noted = m_arriving.serial != 0 && !m_arriving.delivered && m_arriving.timestamp == event->timestamp()
                       && m_arriving.button == event->button();
    if (!noted) // made by the program, not by the user's hand
        return {QPersistentModelIndex(indexAt(at)), false};
    m_arriving.delivered = true;
    if (!m_arriving.onRecord)
        return {QPersistentModelIndex(), indexAt(at).isValid()};
    return {m_arriving.record, !m_arriving.record.isValid()};
}

bool ListBox::holdsUndeliveredPress() const
{
    return m_arriving.serial != 0 && m_arriving.serial == pressSerial && !m_arriving.delivered
           && m_arriving.disabledMeanwhile && isEnabled();
}

void ListBox::deliverHeldPress(bool releaseIfUp)
{
    if (!holdsUndeliveredPress() || !isVisible())
        return;
    // A message up over the window came after the press; the press waits, and the answer to the
    // message is a press of its own, which ends the wait.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window())
        return;
    const ArrivingPress held = m_arriving;
    const QPointF global = viewport()->mapToGlobal(QPointF(held.pos));
    const Qt::MouseButtons down = QGuiApplication::mouseButtons();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(held.pos), global, held.button, down | held.button,
                      held.modifiers);
    press.setTimestamp(held.timestamp);
    mousePressEvent(&press);
    if (!releaseIfUp || (down & held.button))
        return;
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(held.pos), global, held.button, down, held.modifiers);
    release.setTimestamp(held.timestamp);
    mouseReleaseEvent(&release);
}

void ListBox::changeEvent(QEvent* event)
{
    QTreeView::changeEvent(event);
    if (event->type() != QEvent::EnabledChange || m_arriving.serial == 0 || m_arriving.delivered
        || !m_arriving.tookPresses)
        return;
    if (!isEnabled()) {
        m_arriving.disabledMeanwhile = true; // by what the press set off, before the list got it
    } else if (holdsUndeliveredPress()) {
        // Once what enabled the list is done with it (a lookup sorts after enabling the list).
        QMetaObject::invokeMethod(this, [this] { deliverHeldPress(true); }, Qt::QueuedConnection);
    }
}

void ListBox::followPressThroughRefills()
{
    // Found again by what its row holds: a refill builds the rows anew from the same data. A
    // record no longer listed stays invalid, and the double click acts on nothing.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_pressRow.reset();
        const bool doubleClickMayCome =
            m_pressTime.isValid() && m_pressTime.elapsed() <= QGuiApplication::styleHints()->mouseDoubleClickInterval();
        if (doubleClickMayCome && m_pressRecord.isValid())
            m_pressRow = m_model->row(m_pressRecord.row());
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        const std::optional<ListBoxRow> pressed = std::exchange(m_pressRow, std::nullopt);
        if (!pressed)
            return;
        for (int row = 0; row < m_model->count(); ++row) {
            const ListBoxRow& now = m_model->row(row);
            if (now.cells == pressed->cells && now.cellTags == pressed->cellTags && now.rowTag == pressed->rowTag) {
                m_pressRecord = QPersistentModelIndex(m_model->index(row, m_pressColumn));
                return;
            }
        }
    });
}

int ListBox::shiftToRecord(const QModelIndex& record, const QPoint& viewportPos)
{
    if (!record.isValid() || indexAt(viewportPos).row() == record.row())
        return 0;
    scrollTo(record); // the press's effects may have taken it out of view
    const QRect rect = visualRect(record);
    return rect.top() + std::clamp(m_arriving.inRow, 0, std::max(0, rect.height() - 1)) - viewportPos.y();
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
