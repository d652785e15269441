#include "platform/PopupMenu.h"

#include <QMenu>

void PopupMenu::exec(QMenu& menu, const QPoint& at, const std::function<void(QAction*)>& run)
{
    // Once, whatever else signals the choice; and should the menu return an item it never
    // signalled, that item runs as the menu closes.
    bool ran = false;
    const QMetaObject::Connection chosen = QObject::connect(&menu, &QMenu::triggered, &menu, [&](QAction* action) {
        if (ran)
            return;
        ran = true;
        run(action);
    });
    QAction* action = menu.exec(at);
    QObject::disconnect(chosen);
    if (action && !ran)
        run(action);
}
