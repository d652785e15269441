#include "platform/editFieldSelector.h"

#include "platform/Menu.h"

#include <QAction>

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
