#pragma once

#include "platform/CommandTarget.h"

#include <QLineEdit>

// A single-line text field that enables Edit > Select All while it has the focus and selects its
// whole text on that command.
class editFieldSelector : public QLineEdit, public CommandTarget
{
    Q_OBJECT

public:
    explicit editFieldSelector(QWidget* parent = nullptr);

    void Event_EnableMenuItems() override;
    // Selects the whole text; returns false so the command may go on to the window and application.
    bool _editSelectAll_Action();
};
