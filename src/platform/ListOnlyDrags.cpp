#include "platform/ListOnlyDrags.h"

#include "platform/ListBox.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>

namespace {

// The list a drag over watched goes to: the list itself, or the list whose rows' area it is.
bool goesToAList(const QObject* watched)
{
    if (qobject_cast<const ListBox*>(watched))
        return true;
    const auto* list = watched ? qobject_cast<const ListBox*>(watched->parent()) : nullptr;
    return list && list->viewport() == watched;
}

} // namespace

void ListOnlyDrags::keep(const QString& format)
{
    static QPointer<ListOnlyDrags> kept;
    if (!qApp)
        return;
    if (!kept) {
        kept = new ListOnlyDrags(qApp);
        qApp->installEventFilter(kept);
    }
    if (!kept->m_formats.contains(format))
        kept->m_formats.append(format);
}

bool ListOnlyDrags::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        break;
    default:
        return false;
    }
    // Qt hands a drag first to the window object under the pointer (a QWindow, no widget), which
    // passes it on to the widget there that takes drops: the decision is that widget's. Refused at
    // the window, the drag would reach no list at all.
    if (!watched || !watched->isWidgetType())
        return false;
    const QMimeData* data = static_cast<QDropEvent*>(event)->mimeData();
    if (!data || goesToAList(watched))
        return false;
    for (const QString& format : std::as_const(m_formats))
        if (data->hasFormat(format)) {
            event->ignore();
            return true;
        }
    return false;
}
