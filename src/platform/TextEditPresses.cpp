#include "platform/TextEditPresses.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// The text edit whose text area (its viewport) object is, if any.
QAbstractScrollArea* textEditOf(QObject* object)
{
    auto* area = object ? qobject_cast<QAbstractScrollArea*>(object->parent()) : nullptr;
    if (!area || area->viewport() != object)
        return nullptr;
    return qobject_cast<QTextEdit*>(area) || qobject_cast<QPlainTextEdit*>(area) ? area : nullptr;
}

} // namespace

void TextEditPresses::watch()
{
    static QPointer<TextEditPresses> watcher;
    if (watcher || !qApp)
        return;
    watcher = new TextEditPresses(qApp);
    qApp->installEventFilter(watcher);
}

bool TextEditPresses::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            if (QAbstractScrollArea* edit = textEditOf(watched))
                m_pressed = edit;
        break;
    case QEvent::MouseButtonRelease:
        if (m_pressed && watched == m_pressed->viewport())
            m_pressed = nullptr;
        break;
    case QEvent::Timer:
        // A text edit's only timer scrolls it while the button is held outside its text, each
        // turn as a move of the mouse with the button down. The button is up: the release never
        // came. It comes now, as a release of no button, which ends the scrolling and leaves the
        // cursor and selection as the drag left them; the turn is skipped.
        if (m_pressed && watched == m_pressed.data() && !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
            QWidget* area = m_pressed->viewport();
            m_pressed = nullptr;
            const QPoint global = QCursor::pos();
            QMouseEvent release(QEvent::MouseButtonRelease,
                                area->mapFromGlobal(global),
                                global,
                                Qt::NoButton,
                                Qt::NoButton,
                                QGuiApplication::keyboardModifiers());
            QCoreApplication::sendEvent(area, &release);
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
