#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// Something that serves menu commands: the application, a window, or a control while it has the
// focus. Handlers are bound to menu item names, matched without regard to letter case; a handler
// returns true when it consumed the command, false to let the next level try it.
//
// A window or control inherits this next to its Qt base class:
//     class winAbout : public QDialog, public CommandTarget
// and binds its handlers once, when it is built:
//     addMenuHandler(QStringLiteral("FileClose"), this, &winAbout::_FileClose_Action);
class CommandTarget
{
public:
    using Handler = std::function<bool()>;

    CommandTarget() = default;
    CommandTarget(const CommandTarget&) = delete;
    CommandTarget& operator=(const CommandTarget&) = delete;
    virtual ~CommandTarget();

    // Binds a handler to an item name; a second binding of the same name replaces the first.
    void addMenuHandler(const QString& itemName, Handler handler);

    template<class T>
    void addMenuHandler(const QString& itemName, T* owner, bool (T::*method)())
    {
        addMenuHandler(itemName, [owner, method] { return (owner->*method)(); });
    }

    // Puts wrap(handler) in the place of every handler bound so far, for a guard that stands in
    // front of all of a target's commands.
    void wrapMenuHandlers(const std::function<Handler(Handler)>& wrap);

    bool hasMenuHandler(const QString& itemName) const;

    // Runs the handler bound to the name: its result, or nothing when no handler is bound.
    std::optional<bool> runMenuHandler(const QString& itemName) const;

    // The menu update: called before a menu opens and before a shortcut is matched, while this
    // is the application, the front window or the focused control. Enable, check and caption the
    // items this target serves (Menu::instance()->item(name), or the accessors in Menu.h).
    // Items start each update from their default (see Menu::autoEnable).
    virtual void Event_EnableMenuItems() {}

private:
    QHash<QString, Handler> m_handlers; // keyed by the lower-case name
};
