#include "platform/editFieldSelector.h"

#include "platform/Menu.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QMenu>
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
    emit placedByUser();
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
    m_pressBringsFocus = event->reason() == Qt::MouseFocusReason;
    m_keepSelectionOnPress = m_pressBringsFocus && wholeTextSelected();
}

void editFieldSelector::focusOutEvent(QFocusEvent* event)
{
    m_pressBringsFocus = false;
    m_keepSelectionOnPress = false;
    m_pressKeptSelection = false;
    QLineEdit::focusOutEvent(event);
}

void editFieldSelector::mousePressEvent(QMouseEvent* event)
{
    const bool bringsFocus = std::exchange(m_pressBringsFocus, false);
    const bool keep = std::exchange(m_keepSelectionOnPress, false) && event->button() == Qt::LeftButton;
    QLineEdit::mousePressEvent(event);
    // What the press itself selected (Shift+click selects from the cursor to where it lands), not
    // the selection the focus brought, which the press has dropped by now and which comes back.
    const bool selects = hasSelectedText();
    m_pressKeptSelection = keep;
    m_pressPos = event->position();
    if (keep)
        selectAll();
    // A press in the field that had the keyboard puts the cursor where it lands (the third of
    // three clicks selects the whole text); one that brings the keyboard says nothing more unless
    // it selects. The right button only opens the menu.
    if ((!bringsFocus || selects) && event->button() != Qt::RightButton)
        emit placedByUser();
}

void editFieldSelector::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit placedByUser(); // a word selected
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
    if ((event->buttons() & Qt::LeftButton)
        && (event->position() - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        emit placedByUser(); // a drag selects
}

void editFieldSelector::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressKeptSelection = false;
    QLineEdit::mouseReleaseEvent(event);
}

// The line edit's own menu, shown as the line edit shows it, telling what the user chose there.
void editFieldSelector::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Its edits (Cut, Paste, Delete, Undo) are the user's as typing is (textEdited); Select All
    // is the one that only selects. Told once the item has done its work.
    for (const QAction* item : menu->actions())
        connect(item, &QAction::triggered, this, [this] {
            if (wholeTextSelected())
                emit placedByUser();
        });
    menu->popup(event->globalPos());
}
