#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class winMain;

// The shortcut menus of the DNS and logins grids: a click on a row's triangle offers the saved
// DNS entries or login names; the choice goes into the selected row and the grid is written
// back to the shown domain. The last item opens the shortcut editor.
class DetailShortcutMenus : public QObject
{
    Q_OBJECT

public:
    explicit DetailShortcutMenus(winMain* window);

    void showDnsMenu();
    void showLoginsMenu();
    // Opens the shortcut editor on "DNS" or "Logins". The editor saves nothing itself: the
    // library counts as changed at once, so the next autosave writes the lists.
    void editShortcuts(const QString& mode);

    // The menu's items: the disabled heading, the shortcuts (element 0 of the list is never
    // offered), a separator ("-") and the edit item.
    static QStringList menuItems(const QString& heading, const QStringList& shortcuts, const QString& editItem);

    // Test seam: when set, the menus ask this for the chosen item's text instead of opening.
    std::function<QString(const QStringList& items)> chooseItem;

private:
    // Opens the menu of items and runs run with the text of the one chosen (an empty text when the
    // test seam chooses none).
    void choose(const QStringList& items, const std::function<void(const QString&)>& run);

    winMain* m_window;
};
