/*
 * Builds the program's menus once, from the static table below, and answers lookups on them by
 * item name. Menu::instance creates the single Menu on first use, and build walks kItems in order.
 * A row finds its parent menu among the entries already stored, so every parent must come before
 * its children in the table. Entries are keyed by lower-cased name, while m_order keeps the
 * table's order and spelling. Top menus are shared by every menu bar made by createMenuBar. Each
 * plain item's trigger goes to CommandRouter::dispatch with its name, and opening any menu first
 * calls CommandRouter::updateMenus.
 */
#include "platform/Menu.h"

#include "platform/CommandRouter.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace {

// One table row: item name, shown caption, stored shortcut in "Cmd+Option+X" form, kind, and the
// name of the menu that holds it.
struct ItemRow
{
    const char* name;
    const char* caption;
    const char* shortcut;
    Menu::Kind kind;
    const char* parent; // empty for a top menu
};

using K = Menu::Kind;

// clang-format off
const ItemRow kItems[] = {
    {"UntitledMenu3", "File", "", K::TopMenu, ""},
    {"FileNewDomain", "New Domain", "Cmd+N", K::Plain, "UntitledMenu3"},
    {"FileNewGroup", "New Group", "Cmd+Shift+N", K::Plain, "UntitledMenu3"},
    {"UntitledSeparator0", "-", "", K::Separator, "UntitledMenu3"},
    {"fileSave", "Save Domain Library", "Cmd+S", K::Plain, "UntitledMenu3"},
    {"FileBackupDomainLibrary", "Backup Domain Library...", "Cmd+B", K::Plain, "UntitledMenu3"},
    {"UntitledSeparator", "-", "", K::Separator, "UntitledMenu3"},
    {"FileExportDomainList", "Export to CSV...", "Cmd+E", K::Plain, "UntitledMenu3"},
    {"fileImport", "Import from CSV...", "Cmd+I", K::Plain, "UntitledMenu3"},
    {"UntitledMenu4", "-", "", K::Separator, "UntitledMenu3"},
    {"FileClose", "Close Window", "Cmd+W", K::Plain, "UntitledMenu3"},
    {"FileQuit", "Quit", "Cmd+Q", K::Quit, "UntitledMenu3"},

    {"UntitledMenu0", "Edit", "", K::TopMenu, ""},
    {"EditUndo", "Undo", "Cmd+Z", K::Plain, "UntitledMenu0"},
    {"UntitledMenu2", "-", "", K::Separator, "UntitledMenu0"},
    {"EditCut", "Cut", "Cmd+X", K::Plain, "UntitledMenu0"},
    {"EditCopy", "Copy", "Cmd+C", K::Plain, "UntitledMenu0"},
    {"EditPaste", "Paste", "Cmd+V", K::Plain, "UntitledMenu0"},
    {"EditClear", "Clear", "", K::Plain, "UntitledMenu0"},
    {"UntitledMenu1", "-", "", K::Separator, "UntitledMenu0"},
    {"EditSelectAll", "Select All", "Cmd+A", K::Plain, "UntitledMenu0"},
    {"EditDuplicateDomain", "Duplicate Domain", "", K::Plain, "UntitledMenu0"},
    {"UntitledSeparator5", "-", "", K::Separator, "UntitledMenu0"},
    {"EditEditDNSShortcuts", "Edit DNS Shortcuts\u2026", "", K::Plain, "UntitledMenu0"},
    {"EditEditLoginShortcuts", "Edit Login Shortcuts\u2026", "", K::Plain, "UntitledMenu0"},
    // On Linux the settings belong at the end of the Edit menu, not under Help.
    {"UntitledSeparator2", "-", "", K::Separator, "UntitledMenu0"},
    {"ApplePreferences", "Preferences...", "Cmd+,", K::Preferences, "UntitledMenu0"},

    {"ViewMenu", "View", "", K::TopMenu, ""},
    {"ViewSortDomainsby", "Sort Domains by", "", K::SubMenu, "ViewMenu"},
    {"SortDomainsbyDomainName", "Domain Name", "Cmd+1", K::Plain, "ViewSortDomainsby"},
    {"SortDomainsbyExpiration", "Expiration", "Cmd+2", K::Plain, "ViewSortDomainsby"},
    {"SortDomainsbyRegistrar", "Registrar", "Cmd+3", K::Plain, "ViewSortDomainsby"},
    {"SortDomainsbyDNS", "DNS", "Cmd+4", K::Plain, "ViewSortDomainsby"},
    {"SortDomainsByGroup", "Group", "Cmd+5", K::Plain, "ViewSortDomainsby"},
    {"SortDomainsbyCustomMyOwnOrder", "Custom Order", "Cmd+6", K::Plain, "ViewSortDomainsby"},
    {"UntitledSeparator3", "-", "", K::Separator, "ViewMenu"},
    {"ViewShowInactiveDomains", "Show Inactive Domains", "Cmd+Option+I", K::Plain, "ViewMenu"},
    {"viewPasswords", "Show Passwords", "Cmd+D", K::Plain, "ViewMenu"},
    {"ViewShowGroupsSidebar", "Show Groups Sidebar", "Cmd+Option+S", K::Plain, "ViewMenu"},
    {"UntitledSeparator4", "-", "", K::Separator, "ViewMenu"},

    {"Domain", "Domain", "", K::TopMenu, ""},
    {"FilePullWHOIS", "Get WhoIs", "Cmd+G", K::Plain, "Domain"},
    {"DomainLaunchDomain", "Launch Domain", "Cmd+L", K::Plain, "Domain"},
    {"DomainTestDomainsFTPSettings", "Test Domain's FTP Settings", "Cmd+T", K::Plain, "Domain"},
    {"UntitledSeparator1", "-", "", K::Separator, "Domain"},
    {"DomainMakeDomainInactive", "Make Domain Inactive", "Cmd+-", K::Plain, "Domain"},
    {"UntitledMenu6", "-", "", K::Separator, "Domain"},
    {"fileScanDomains", "Scan Domains...", "Cmd+Shift+S", K::Plain, "Domain"},
    {"DomainUpdateDomainsfromWhoIs", "Update Domains from WhoIs", "Cmd+U", K::Plain, "Domain"},

    {"WindowMenu", "Window", "", K::TopMenu, ""},
    {"WindowMainWindow", "Main Window", "Cmd+1", K::Plain, "WindowMenu"},
    {"UntitledSeparator6", "-", "", K::Separator, "WindowMenu"},
    {"WindowMinimize", "Minimize", "Cmd+M", K::Plain, "WindowMenu"},
    {"windowReset", "Reset Window Placement", "", K::Plain, "WindowMenu"},

    {"HelpMenu", "Help", "", K::TopMenu, ""},
    {"HelpQuilloryHelp", "Quillory Manual", "Cmd+?", K::Plain, "HelpMenu"},
    {"AppleAboutQuillory", "About Quillory...", "", K::ApplicationMenu, "HelpMenu"},
    {"AppleProvideFeedback", "Provide Feedback...", "", K::ApplicationMenu, "HelpMenu"},
    {"HelpCheckForUpdate", "Check For Update...", "", K::ApplicationMenu, "HelpMenu"},
};

// Items the menu system leaves disabled unless a handler enables them.
const char* const kNoAutoEnable[] = {
    "UntitledMenu3", "UntitledMenu0", "HelpMenu", "FileClose",
    "EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll",
};
// clang-format on

QPointer<Menu> s_menu;

} // namespace

// Creates the single Menu on first call and returns it; later calls return the same object until
// the post routine deletes it.
Menu* Menu::instance()
{
    if (!s_menu) {
        Q_ASSERT(qApp);
        // Not a child of the application: its menus are widgets and must go before the
        // application tears its widgets down, which the post routine sees to.
        s_menu = new Menu(nullptr);
        // The QPointer clears itself on deletion, so a call after teardown would build a fresh
        // Menu.
        qAddPostRoutine([] { delete s_menu.data(); });
    }
    return s_menu;
}

Menu::Menu(QObject* parent)
    : QObject(parent)
{
    build();
    // Touches the command router only after build, so every action and menu exists by then.
    CommandRouter::instance();
}

Menu::~Menu()
{
    // Only top menus need deleting here: they have no parent, while submenus are children of their
    // menus and actions are children of this object.
    qDeleteAll(m_top);
}

// Turns a stored shortcut into a key sequence. Example: "Cmd+Shift+N" is cut at its last '+',
// giving key "N" and modifiers Cmd, Shift, which become "Ctrl+Shift+N". An empty text gives an
// empty sequence.
QKeySequence Menu::toKeySequence(const QString& stored)
{
    if (stored.isEmpty())
        return {};
    // The key itself may be "+" only in theory; split off the last part by the last '+' that is
    // not the final character.
    const int cut = stored.lastIndexOf(QLatin1Char('+'), stored.size() - 2);
    // Searching from the second-to-last character means "Cmd+-" still splits at index 3, giving
    // key "-"; with no '+' the whole text is the key.
    const QString key = cut < 0 ? stored : stored.mid(cut + 1);
    const QStringList modifiers = cut < 0 ? QStringList() : stored.left(cut).split(QLatin1Char('+'));
    QStringList parts;
    for (const QString& modifier : modifiers) {
        // Modifier names are matched without regard to case; unknown ones pass through unchanged.
        if (modifier.compare(QLatin1String("Cmd"), Qt::CaseInsensitive) == 0)
            parts << QStringLiteral("Ctrl");
        else if (modifier.compare(QLatin1String("Option"), Qt::CaseInsensitive) == 0)
            parts << QStringLiteral("Alt");
        else
            parts << modifier;
    }
    parts << key;
    // PortableText parses "Ctrl" the same everywhere; on macOS Qt maps it to the Command key.
    return QKeySequence(parts.join(QLatin1Char('+')), QKeySequence::PortableText);
}

void Menu::build()
{
    for (const ItemRow& row : kItems) {
        const QString name = QString::fromUtf8(row.name);
        const QString caption = QString::fromUtf8(row.caption);
        Entry entry;
        entry.kind = row.kind;
        entry.shortcut = QString::fromUtf8(row.shortcut);
        // Separators never auto-enable; names in kNoAutoEnable are then switched off as well.
        entry.autoEnable = row.kind != Kind::Separator;
        for (const char* off : kNoAutoEnable)
            if (name == QLatin1String(off))
                entry.autoEnable = false;

        QMenu* parentMenu = nullptr;
        // An empty parent string marks a top menu. A parent not yet stored yields a default entry
        // with no menu.
        if (*row.parent)
            parentMenu = m_entries.value(QString::fromUtf8(row.parent).toLower()).menu;

        if (row.kind == Kind::TopMenu || row.kind == Kind::SubMenu) {
            // Top menus are parentless so that several menu bars can show them; deleted with this.
            entry.menu = new QMenu(caption, parentMenu);
            entry.menu->setObjectName(name);
            // Every menu and submenu asks the router to refresh item states just before it opens.
            connect(entry.menu, &QMenu::aboutToShow, this, [] { CommandRouter::updateMenus(); });
            entry.action = entry.menu->menuAction();
            entry.action->setObjectName(name);
            if (row.kind == Kind::TopMenu)
                m_top.append(entry.menu);
            else
                parentMenu->addMenu(entry.menu);
        } else {
            // A separator keeps no text: styles draw a separator's text as a section title.
            entry.action = new QAction(row.kind == Kind::Separator ? QString() : caption, this);
            entry.action->setObjectName(name);
            if (row.kind == Kind::Separator) {
                entry.action->setSeparator(true);
            } else {
                // One set of actions serves every window, so the shortcuts are application-wide;
                // Qt still only fires them while a window showing them is active and not blocked.
                entry.action->setShortcutContext(Qt::ApplicationShortcut);
                entry.action->setShortcut(toKeySequence(entry.shortcut));
                switch (row.kind) {
                case Kind::ApplicationMenu:
                    // Of the application-menu items, only the About item gets a platform role; the
                    // others keep NoRole.
                    entry.action->setMenuRole(name == QLatin1String("AppleAboutQuillory") ? QAction::AboutRole
                                                                                          : QAction::NoRole);
                    break;
                case Kind::Preferences:
                    entry.action->setMenuRole(QAction::PreferencesRole);
                    break;
                case Kind::Quit:
                    entry.action->setMenuRole(QAction::QuitRole);
                    break;
                default:
                    entry.action->setMenuRole(QAction::NoRole);
                    break;
                }
                // Only the items inside the sort submenu can carry a check mark.
                if (QString::fromUtf8(row.parent) == QLatin1String("ViewSortDomainsby"))
                    entry.action->setCheckable(true);
                // The name is captured by value, so the handler dispatches the original spelling
                // from the table.
                connect(entry.action, &QAction::triggered, this, [name] { CommandRouter::dispatch(name); });
            }
            parentMenu->addAction(entry.action);
        }
        // A disabled top menu would take every shortcut inside it down with it; top menus stay
        // enabled whatever their setting says.
        if (entry.menu == nullptr)
            entry.action->setEnabled(entry.autoEnable);
        // Lower-cased keys make every lookup below case-insensitive.
        m_entries.insert(name.toLower(), entry);
        m_order.append(name);
    }
}

// An unknown name yields a default entry, so this returns null; menu does the same.
QAction* Menu::item(const QString& name) const
{
    return m_entries.value(name.toLower()).action;
}

QMenu* Menu::menu(const QString& name) const
{
    return m_entries.value(name.toLower()).menu;
}

QList<QMenu*> Menu::topMenus() const
{
    return m_top;
}

QStringList Menu::itemNames() const
{
    return m_order;
}

Menu::Kind Menu::kind(const QString& name) const
{
    return m_entries.value(name.toLower()).kind;
}

bool Menu::autoEnable(const QString& name) const
{
    return m_entries.value(name.toLower()).autoEnable;
}

// Returns the shortcut as written in the table, before any conversion.
QString Menu::storedShortcut(const QString& name) const
{
    return m_entries.value(name.toLower()).shortcut;
}

QKeySequence Menu::defaultShortcut(const QString& name) const
{
    return toKeySequence(storedShortcut(name));
}

// Every bar made here holds the same top menu objects, so their enabled and checked states show
// alike in all windows.
QMenuBar* Menu::createMenuBar(QWidget* parent) const
{
    auto* bar = new QMenuBar(parent);
    bar->setObjectName(QStringLiteral("Menu"));
    for (QMenu* top : m_top)
        bar->addMenu(top);
    return bar;
}

// Only plain items with a shortcut are added. The window's action list then lets those shortcuts
// fire while that window is active, even when it shows no menu bar.
void Menu::attachShortcuts(QWidget* window) const
{
    for (const QString& name : m_order) {
        const Entry& entry = m_entries[name.toLower()];
        if (entry.menu == nullptr && entry.kind != Kind::Separator && !entry.shortcut.isEmpty())
            window->addAction(entry.action);
    }
}

// Groups item names whose shortcuts turn into the same key sequence and returns only groups of two
// or more. Groups and names keep table order. Example: "Cmd+1" is on both the Domain Name sort
// item and Main Window, so those two form one group.
QList<QStringList> Menu::sharedShortcuts() const
{
    QList<QStringList> groups;
    QHash<QString, int> byKey;
    for (const QString& name : m_order) {
        const Entry& entry = m_entries[name.toLower()];
        // Menus and items without a shortcut take no part.
        if (entry.shortcut.isEmpty() || entry.menu)
            continue;
        // Comparing converted text rather than the stored text makes spellings such as "cmd+1" and
        // "Cmd+1" land in one group.
        const QString key = toKeySequence(entry.shortcut).toString(QKeySequence::PortableText);
        if (!byKey.contains(key)) {
            byKey.insert(key, groups.size());
            groups.append(QStringList{name});
        } else {
            groups[byKey.value(key)].append(name);
        }
    }
    QList<QStringList> shared;
    for (const QStringList& group : groups)
        if (group.size() > 1)
            shared.append(group);
    return shared;
}

// Looks the item up on the shared Menu, creating it if needed; the accessors below return null for
// a name not in the table.
static QAction* menuItem(const char* name)
{
    return Menu::instance()->item(QLatin1String(name));
}

QAction* ApplePreferences() { return menuItem("ApplePreferences"); }
QAction* HelpCheckForUpdate() { return menuItem("HelpCheckForUpdate"); }
QAction* AppleAboutQuillory() { return menuItem("AppleAboutQuillory"); }
QAction* WindowMainWindow() { return menuItem("WindowMainWindow"); }
QAction* FileBackupDomainLibrary() { return menuItem("FileBackupDomainLibrary"); }
QAction* WindowMinimize() { return menuItem("WindowMinimize"); }
QAction* FileClose() { return menuItem("FileClose"); }
QAction* EditCopy() { return menuItem("EditCopy"); }
QAction* EditSelectAll() { return menuItem("EditSelectAll"); }
QAction* FileNewDomain() { return menuItem("FileNewDomain"); }
