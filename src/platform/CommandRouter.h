#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class CommandTarget;
class QWidget;

// Carries a chosen menu item to its handler and runs the menu update.
//
// Dispatch offers the command to the focused control, then to the front (active) window, then to
// the application; the first handler that returns true ends it. The menu update first puts every
// item back to its default enabled state, then runs the enabling hooks of the application, the
// front window and the focused control, and last gives each shared shortcut to the one item that
// can act on it (see Menu.h). It runs before a menu opens and before a Ctrl/Alt shortcut is
// matched, so handlers may rely on what the hooks decided.
class CommandRouter : public QObject
{
    Q_OBJECT

public:
    static CommandRouter* instance();

    // The application level of dispatch and of the menu update (App sets itself; tests may set
    // any target). Not owned.
    static void setApplicationTarget(CommandTarget* target);
    static CommandTarget* applicationTarget();

    // The focused control and the front window, when they serve commands; null otherwise.
    static CommandTarget* focusTarget();
    static CommandTarget* frontTarget();

    // Runs first for every command that dispatch and dispatchFrom carry, with the item's name,
    // except the six text editing items (Undo, Cut, Copy, Paste, Clear, Select All), which work
    // inside an open cell editor: the main window ends its open in-place edits there, as a click
    // elsewhere would, so that the command acts on what was typed. Empty for none.
    static void setBeforeCommand(std::function<void(const QString& itemName)> hook);

    // Offers the command to the three levels. Returns true when some handler of this program ran.
    // Where nothing is bound, the focused text field's own editing does Undo, Cut, Copy, Paste,
    // Clear and Select All.
    static bool dispatch(const QString& itemName);

    // Offers the command to window, then to the application, whichever window is in front: what
    // a button in that window's toolbar does when it is the twin of a menu item. Returns true
    // when some handler ran.
    static bool dispatchFrom(CommandTarget* window, const QString& itemName);

    // True when some level would receive the command now.
    static bool canReach(const QString& itemName);

    // Runs a menu update now.
    static void updateMenus();

    // How many menu updates have run (tests check that one ran before a shortcut fired).
    static int updateCount();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CommandRouter(QObject* parent);
};
