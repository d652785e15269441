#pragma once

#include <QHash>
#include <QString>

#include <optional>

// The main window's part of the menu update: which items are enabled, checked and captioned,
// decided from a few values of the window alone, so the rules are tested without a window.
class MainMenuEnabling
{
public:
    // What the rules read; the main window fills it at each menu update.
    struct Inputs
    {
        int selectedCount = 0;        // selected rows of the domain list
        int firstSelected = -1;       // first selected row, -1 for none
        QString firstSelectedState;   // cell tag 4 of that row: "Active" or "Inactive"
        bool emailGridFocused = false;
        int emailActiveColumn = -1;   // column of the e-mail cell being edited, -1 for none
        int tabIndex = 0;             // 0 Notes, 1 Logins, 2 Subdomains, 3 DNS, 4 Owner, 5 DB
        QString ftpServer;            // text of the FTP server field
        bool changed = false;         // unsaved changes
        bool showGroupSidebar = false;
        QString sortBy;               // "Domain", "Expiration", "Registrar", "DNS", "Group", "Custom"
        bool runningAutoUpdate = false;
    };

    // What the rules set on one item; an empty field is left as it stands.
    struct ItemState
    {
        std::optional<bool> enabled;
        std::optional<bool> checked;
        std::optional<QString> caption;
    };

    // Keyed by the item's name as the menu bar spells it.
    static QHash<QString, ItemState> compute(const Inputs& in);
    // Computes and sets the items of the menu bar.
    static void apply(const Inputs& in);

    // The caption of File > New: what the New command will add; empty when it stays unchanged.
    static std::optional<QString> newCaption(const Inputs& in);
    // The caption of Domain > Make Domain Inactive for the selection.
    static QString activeStateCaption(const Inputs& in);
};
