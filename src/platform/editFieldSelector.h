#pragma once

#include "platform/CommandTarget.h"

#include <QLineEdit>
#include <QPointF>

// A single-line text field that enables Edit > Select All while it has the focus and selects its
// whole text on that command. A whole-text selection made as the field takes the focus (by a
// got-focus handler) survives the click that brought the focus, so typing replaces the text.
class editFieldSelector : public QLineEdit, public CommandTarget
{
    Q_OBJECT

public:
    explicit editFieldSelector(QWidget* parent = nullptr);

    void Event_EnableMenuItems() override;
    // Selects the whole text; returns false so the command may go on to the window and application.
    bool _editSelectAll_Action();

signals:
    // The user said with the mouse or a menu where the next keys go: a click in the field that
    // already had the keyboard, a press that selects (Shift+click), a drag, a double or triple
    // click, Select All (Edit menu or the field's own). The click that only brings the keyboard
    // says nothing, and nor does anything the program does to the text, cursor or selection.
    void placedByUser();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool wholeTextSelected() const;

    // The focus came with a mouse press while the whole text was selected: that press keeps it.
    bool m_keepSelectionOnPress = false;
    // The focus came with a mouse press: that press only brings the keyboard.
    bool m_pressBringsFocus = false;
    // The press kept the selection; a move beyond the drag distance starts an ordinary drag.
    bool m_pressKeptSelection = false;
    QPointF m_pressPos;
};
