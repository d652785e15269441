#pragma once

#include <QPoint>

#include <functional>

class QAction;
class QMenu;

// A menu that pops up at a place on the screen (a list's, a button's) and runs what the user
// chooses as they choose it, in the handling of the key or click that chose it. Something that came
// on its own while the menu was open (a question asked in the notices) runs a
// loop of its own above the menu's; a command run only once the menu's loop had returned would
// wait behind it.
namespace PopupMenu {

// Shows menu at the global position at; run gets the item chosen, before this returns. Nothing
// runs when the menu is closed without a choice.
void exec(QMenu& menu, const QPoint& at, const std::function<void(QAction*)>& run);

} // namespace PopupMenu
