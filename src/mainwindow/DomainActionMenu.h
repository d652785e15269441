#pragma once

#include <QList>
#include <QString>

class QMenu;

// The domain list's action menu (right-click or the action button), built afresh from the
// list's state each time it opens.
class DomainActionMenu
{
public:
    enum class Command
    {
        Separator,
        AddDomain,
        ScanDomains,
        SortByName,
        SortByExpiration,
        SortByRegistrar,
        SortByDns,
        SortByGroup,
        SortCustom,
        MakeInactive,
        MakeActive,
        ChangeDns,
        GetWhoIs,
        Launch,
        Delete
    };

    struct Item
    {
        QString caption;
        Command command = Command::Separator;
        bool checked = false;
        bool operator==(const Item&) const = default;
    };

    struct State
    {
        bool listEnabled = true;
        QString sortBy;
        bool haveGroups = false;
        int selectedCount = 0;
        QString firstName;          // name of the first selected row
        bool firstInactive = false; // status of the first selected row
    };

    static QList<Item> items(const State& state);
    // The sortBy name a sort command stands for ("" for other commands).
    static QString sortByFor(Command command);
    // Fills `menu` with the items; each action's data is the Command as an int.
    static void fill(QMenu* menu, const QList<Item>& items);
};
