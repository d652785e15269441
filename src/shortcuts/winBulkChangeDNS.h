#pragma once

#include "shortcuts/ShortcutListSheet.h"

class DomainLibrary;
class ListBox;

// Changes the DNS entries of every selected domain at once. The list starts with each entry the
// selected domains have (once, ignoring case); "Change" writes the rows, in their order, over
// the entries of each domain that was selected when the sheet opened, and says which of them
// are gone by then. Entries another computer changed meanwhile (its save read while the sheet
// was open) keep what it made of them unless the user changed them here. New entries typed in
// are learnt as DNS shortcuts.
class winBulkChangeDNS : public ShortcutListSheet
{
    Q_OBJECT

public:
    winBulkChangeDNS(QWidget* parent, ListBox* domains, DomainLibrary& library);

    // Fills the list and its heading from the domains selected now.
    void boxDNS_Open();
    void PushButton1_Action();
    // The shortcut menu for the selected row, opened by a click on its triangle.
    void showDNSPopup();
    // What choosing a shortcut does: the selected row reads it.
    void chooseShortcut(const QString& text);

    // The selected domains' DNS texts joined as the rows say ("a", "", "b" -> "a[.DNS.][.DNS.]b").
    static QString joinRows(const QStringList& rows);
    // Every entry of the texts once, ignoring case, empty ones left out, in the order first met.
    static QStringList distinctEntries(const QStringList& dnsTexts);
    // What "Change" says when some of the domains it was opened for are no longer in the library.
    static QString notChangedTitle(qsizetype gone, qsizetype named);
    static QString notChangedText(const QStringList& goneNames);

signals:
    // The domains were changed (the library's unsaved flag is set).
    void changed();

protected:
    void deleteSelected() override;
    void defaultAction() override { PushButton1_Action(); }
    void cellEditEnded(int row, int column) override;

private:
    QList<int> selectedRows() const;

    // A domain selected when the sheet opened: its record's ID and its name as the list showed it.
    struct NamedDomain
    {
        QString id;
        QString name;
    };

    ListBox* m_domains = nullptr;
    DomainLibrary& m_library;
    QList<NamedDomain> m_named;
};
