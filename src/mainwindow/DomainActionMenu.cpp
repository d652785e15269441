/*
 * Turns a State snapshot of the domain list into a flat list of captioned commands, then into
 * QMenu actions. items decides which entries appear: the list commands only while the list is
 * enabled, the group sort only when groups exist, and the per-selection commands only when
 * something is selected. sortByFor links each sort command to the library's sortBy name so the
 * active sort is checked. fill turns the items into actions and stores each Command as the
 * action's data for the caller to dispatch.
 */
#include "mainwindow/DomainActionMenu.h"

#include "domain/DomainOperations.h"

#include <QMenu>

QList<DomainActionMenu::Item> DomainActionMenu::items(const State& s)
{
    QList<Item> out;
    const auto sep = [&out] { out.append({QStringLiteral("-"), Command::Separator, false}); };
    const auto sortItem = [&](const QString& caption, Command command) {
        // The check ignores case: a sortBy of "expiration" checks "Sort Domains by Expiration".
        out.append({caption, command, s.sortBy.compare(sortByFor(command), Qt::CaseInsensitive) == 0});
    };
    if (s.listEnabled) {
        out.append({QStringLiteral("Add New Domain"), Command::AddDomain, false});
        sep();
        out.append({QStringLiteral("Scan Domains..."), Command::ScanDomains, false});
        sep();
        sortItem(QStringLiteral("Sort Domains by Domain Name"), Command::SortByName);
        sortItem(QStringLiteral("Sort Domains by Expiration"), Command::SortByExpiration);
        sortItem(QStringLiteral("Sort Domains by Registrar"), Command::SortByRegistrar);
        sortItem(QStringLiteral("Sort Domains by DNS"), Command::SortByDns);
        if (s.haveGroups)
            sortItem(QStringLiteral("Sort Domains by Group"), Command::SortByGroup);
    }
    // This item is outside the listEnabled block, so a disabled list with nothing selected gives a
    // menu of this one item.
    sortItem(QStringLiteral("Use Custom Sort Order"), Command::SortCustom);
    if (s.selectedCount > 0) {
        sep();
        // Only the first selected row decides: if it is inactive, every selected domain is offered
        // MakeActive, whatever the others' status.
        out.append({DomainOperations::statusCaption(s.firstInactive, s.selectedCount),
                    s.firstInactive ? Command::MakeActive : Command::MakeInactive,
                    false});
        // With selectedCount 3 this reads "Change DNS for 3 Selected Domains…"; a single selection
        // gets no such item.
        if (s.selectedCount > 1)
            out.append({QStringLiteral("Change DNS for ") + QString::number(s.selectedCount)
                            + QStringLiteral(" Selected Domains\u2026"),
                        Command::ChangeDns,
                        false});
        sep();
        // These captions name only the first selected row, even when several rows are selected.
        out.append({QStringLiteral("Get WhoIs for ") + s.firstName, Command::GetWhoIs, false});
        out.append({QStringLiteral("Launch ") + s.firstName, Command::Launch, false});
        sep();
        out.append({QStringLiteral("Delete ") + s.firstName, Command::Delete, false});
    }
    return out;
}

QString DomainActionMenu::sortByFor(Command command)
{
    switch (command) {
    case Command::SortByName: return QStringLiteral("Domain");
    case Command::SortByExpiration: return QStringLiteral("Expiration");
    case Command::SortByRegistrar: return QStringLiteral("Registrar");
    case Command::SortByDns: return QStringLiteral("DNS");
    case Command::SortByGroup: return QStringLiteral("Group");
    case Command::SortCustom: return QStringLiteral("Custom");
    default: return QString();
    }
}

void DomainActionMenu::fill(QMenu* menu, const QList<Item>& items)
{
    for (const Item& item : items) {
        if (item.command == Command::Separator) {
            menu->addSeparator();
            continue;
        }
        // Domain names may hold '&'; keep them from turning into mnemonics.
        QString caption = item.caption;
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = menu->addAction(caption);
        action->setData(int(item.command));
        // Only checked items are made checkable, so every other item is a plain action without a
        // check box.
        if (item.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
}
