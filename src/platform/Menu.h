#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// The program's one menu bar. Every item of the tree is a QAction owned here, whose objectName is
// the item's name ("FileNewDomain", "EditCopy", "SortDomainsByGroup", ...); every window shows the
// same actions: the main window through a QMenuBar made by createMenuBar(), other windows by
// attachShortcuts(), which makes the shortcuts work while they are in front.
//
// Choosing an item, by mouse or shortcut, goes to CommandRouter::dispatch(name). Items take Ctrl
// where the stored shortcut says Cmd, and Alt for Option.
class Menu : public QObject
{
    Q_OBJECT

public:
    enum class Kind
    {
        TopMenu,
        SubMenu,
        Separator,
        Plain,
        ApplicationMenu, // About, Provide Feedback, Check For Update: stay in the Help menu here
        Preferences,
        Quit
    };

    // The single menu bar, built on the first call (a QApplication must exist).
    static Menu* instance();

    // Any item by name, letter case ignored: commands, separators, and the menuAction() of top
    // menus and of the "Sort Domains by" sub-menu. Null for a name that is not in the bar.
    QAction* item(const QString& name) const;
    // A top menu or sub-menu by name (e.g. "UntitledMenu3" for File, "ViewSortDomainsby").
    QMenu* menu(const QString& name) const;
    // The six top menus in bar order.
    QList<QMenu*> topMenus() const;
    // Every item name in tree order (top menus first in their own place, then their items).
    QStringList itemNames() const;

    Kind kind(const QString& name) const;
    // Whether the item is enabled by default at each menu update.
    bool autoEnable(const QString& name) const;
    // The shortcut as stored ("Cmd+Shift+N"); empty for none.
    QString storedShortcut(const QString& name) const;
    // The shortcut the item is built with (the stored one translated), before any sharing.
    QKeySequence defaultShortcut(const QString& name) const;

    // "Cmd+Option+I" -> Ctrl+Alt+I, "Cmd+?" -> Ctrl+?, "" -> empty.
    static QKeySequence toKeySequence(const QString& stored);

    // A new menu bar widget showing the shared menus, for QMainWindow::setMenuBar (which takes it).
    QMenuBar* createMenuBar(QWidget* parent = nullptr) const;
    // Adds every command to a window, so its shortcuts work while that window is in front, also
    // when no window with the menu bar is visible.
    void attachShortcuts(QWidget* window) const;

    // Items whose stored shortcut is the same key: the menu update hands the key to the first of
    // them (in tree order) that some level can act on, and takes it from the others.
    QList<QStringList> sharedShortcuts() const;

    ~Menu() override;

private:
    explicit Menu(QObject* parent);
    void build();

    struct Entry
    {
        QAction* action = nullptr;
        QMenu* menu = nullptr; // top menus and the sub-menu
        Kind kind = Kind::Plain;
        bool autoEnable = true;
        QString shortcut;
    };
    QHash<QString, Entry> m_entries; // lower-case name
    QStringList m_order;
    QList<QMenu*> m_top;
};

// Accessors of single items of the menu bar (null before the menu bar exists only if no
// QApplication exists).
QAction* ApplePreferences();
QAction* HelpCheckForUpdate();
QAction* AppleAboutQuillory();
QAction* WindowMainWindow();
QAction* FileBackupDomainLibrary();
QAction* WindowMinimize();
QAction* FileClose();
QAction* EditCopy();
QAction* EditSelectAll();
QAction* FileNewDomain();
