#include "platform/editFieldSelector.h"

#include "platform/Menu.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>

#include <utility>

editFieldSelector::editFieldSelector(QWidget* parent)
    : QLineEdit(parent)
{
    addMenuHandler(QStringLiteral("editSelectAll"), this, &editFieldSelector::_editSelectAll_Action);
}

void editFieldSelector::Event_EnableMenuItems()
{
    EditSelectAll()->setEnabled(true);
}

bool editFieldSelector::_editSelectAll_Action()
{
    setSelection(0, text().size());
    return false;
}

bool editFieldSelector::wholeTextSelected() const
{
    return !text().isEmpty() && selectionStart() == 0 && selectedText().size() == text().size();
}

// The focus-in handlers run before the field's own focus handling and the press that follows a
// click; the line edit's press puts the cursor where clicked and would drop their selection.
void editFieldSelector::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    m_keepSelectionOnPress = event->reason() == Qt::MouseFocusReason && wholeTextSelected();
}

void editFieldSelector::focusOutEvent(QFocusEvent* event)
{
    m_keepSelectionOnPress = false;
    m_pressKeptSelection = false;
    QLineEdit::focusOutEvent(event);
}

void editFieldSelector::mousePressEvent(QMouseEvent* event)
{
    const bool keep = std::exchange(m_keepSelectionOnPress, false) && event->button() == Qt::LeftButton;
    QLineEdit::mousePressEvent(event);
    m_pressKeptSelection = keep;
    if (keep) {
        m_pressPos = event->position();
        selectAll();
    }
}

void editFieldSelector::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressKeptSelection && (event->buttons() & Qt::LeftButton)) {
        if ((event->position() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return; // a shaky click is still a click
        // A real drag selects from where it began, as in any field.
        m_pressKeptSelection = false;
        setCursorPosition(cursorPositionAt(m_pressPos.toPoint()));
    }
    QLineEdit::mouseMoveEvent(event);
}

void editFieldSelector::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressKeptSelection = false;
    QLineEdit::mouseReleaseEvent(event);
}
