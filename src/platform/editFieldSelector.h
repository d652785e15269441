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

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool wholeTextSelected() const;

    // The focus came with a mouse press while the whole text was selected: that press keeps it.
    bool m_keepSelectionOnPress = false;
    // The press kept the selection; a move beyond the drag distance starts an ordinary drag.
    bool m_pressKeptSelection = false;
    QPointF m_pressPos;
};
