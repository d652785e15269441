/*
 * Turns a snapshot of main-window values into per-item menu states: compute builds a map from item
 * name to optional enabled, checked and caption values, and apply writes it to the menu bar's
 * actions. Fields left empty leave the action as it stands, and names that the menu bar does not
 * know are skipped.
 */
#include "app/MainMenuEnabling.h"

#include "platform/Menu.h"

#include <QAction>

namespace {

struct SortItem
{
    const char* name;
    const char* order;
    bool alwaysEnabled;
};

// clang-format off
const SortItem kSortItems[] = {
    {"SortDomainsbyDomainName", "Domain", true},
    {"SortDomainsbyExpiration", "Expiration", true},
    {"SortDomainsbyRegistrar", "Registrar", true},
    {"SortDomainsbyDNS", "DNS", true},
    {"SortDomainsByGroup", "Group", false},
    {"SortDomainsbyCustomMyOwnOrder", "Custom", false},
};

const char* const kAlwaysEnabled[] = {
    "FileNewDomain", "FileNewGroup", "FileExportDomainList", "fileImport", "FileClose",
    "EditEditDNSShortcuts", "EditEditLoginShortcuts", "viewPasswords", "fileScanDomains",
    "WindowMinimize", "windowReset", "HelpQuilloryHelp", "AppleProvideFeedback",
};
// clang-format on

} // namespace

std::optional<QString> MainMenuEnabling::newCaption(const Inputs& in)
{
    // With no selection or several rows selected the caption is always "New Domain", whatever the
    // tab.
    if (in.selectedCount != 1)
        return QStringLiteral("New Domain");
    // Editing column 0 to 2 of the e-mail grid counts as working on e-mail even when the grid has
    // lost focus.
    if (in.emailGridFocused || (in.emailActiveColumn >= 0 && in.emailActiveColumn <= 2))
        return QStringLiteral("New Email Address");
    switch (in.tabIndex) {
    case 0:
    case 4:
        return QStringLiteral("New Domain");
    case 1:
        return QStringLiteral("New Login");
    case 2:
        return QStringLiteral("New Subdomain");
    case 3:
        return QStringLiteral("New DNS Entry");
    case 5:
        return QStringLiteral("New Database Entry");
    default:
        // An unknown tab leaves the caption unchanged.
        return std::nullopt;
    }
}

QString MainMenuEnabling::activeStateCaption(const Inputs& in)
{
    // With no selection the item keeps its singular default caption; compute disables the item in
    // that case.
    if (in.firstSelected < 0)
        return QStringLiteral("Make Domain Inactive");
    // The first selected row speaks for the whole selection.
    const QString wording = in.firstSelectedState.compare(QLatin1String("Inactive"), Qt::CaseInsensitive) == 0
                                ? QStringLiteral("Active")
                                : QStringLiteral("Inactive");
    if (in.selectedCount > 1)
        return QStringLiteral("Make %1 Domains %2").arg(in.selectedCount).arg(wording);
    return QStringLiteral("Make Domain ") + wording;
}

QHash<QString, MainMenuEnabling::ItemState> MainMenuEnabling::compute(const Inputs& in)
{
    QHash<QString, ItemState> items;
    for (const char* name : kAlwaysEnabled)
        items[QLatin1String(name)].enabled = true;

    items[QStringLiteral("FileNewDomain")].caption = newCaption(in);
    items[QStringLiteral("fileSave")].enabled = in.changed;
    items[QStringLiteral("EditDuplicateDomain")].enabled = in.firstSelected >= 0;

    // Every sort item is checked or unchecked by a case-insensitive match against sortBy; only the
    // Group and Custom items are left with their enabled state unset.
    for (const SortItem& sort : kSortItems) {
        ItemState& item = items[QLatin1String(sort.name)];
        if (sort.alwaysEnabled)
            item.enabled = true;
        item.checked = in.sortBy.compare(QLatin1String(sort.order), Qt::CaseInsensitive) == 0;
    }

    items[QStringLiteral("ViewShowGroupsSidebar")].caption =
        in.showGroupSidebar ? QStringLiteral("Hide Groups Sidebar") : QStringLiteral("Show Groups Sidebar");

    const bool one = in.selectedCount == 1;
    items[QStringLiteral("FilePullWHOIS")].enabled = one;
    items[QStringLiteral("DomainLaunchDomain")].enabled = one;
    // Testing the FTP settings needs exactly one selected domain and a non-empty server field.
    items[QStringLiteral("DomainTestDomainsFTPSettings")].enabled = one && !in.ftpServer.isEmpty();
    ItemState& active = items[QStringLiteral("DomainMakeDomainInactive")];
    active.enabled = in.firstSelected >= 0;
    active.caption = activeStateCaption(in);
    items[QStringLiteral("DomainUpdateDomainsfromWhoIs")].enabled = !in.runningAutoUpdate;
    return items;
}

void MainMenuEnabling::apply(const Inputs& in)
{
    Menu* menu = Menu::instance();
    const QHash<QString, ItemState> items = compute(in);
    for (auto it = items.constBegin(); it != items.constEnd(); ++it) {
        QAction* action = menu->item(it.key());
        if (!action)
            continue;
        if (it->enabled)
            action->setEnabled(*it->enabled);
        if (it->checked) {
            // QAction ignores setChecked on an action that is not checkable, so checkable is set
            // first.
            action->setCheckable(true);
            action->setChecked(*it->checked);
        }
        if (it->caption)
            action->setText(*it->caption);
    }
}
