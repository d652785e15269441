#pragma once

#include "mainwindow/DomainActionMenu.h"
#include "mainwindow/DomainFilter.h"
#include "platform/ListBoxModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>
#include <memory>

struct LibraryData;

class DomainLibrary;
class DomainRowCache;
class ListBox;
class QMimeData;
class QWidget;
struct ListBoxGraphics;

// Runs the domain list (boxDomains) for the main window: fills it from the library through the
// filter, keeps it in its sort order, and carries out the list's commands (add, rename,
// duplicate, delete, status, drag out, CSV drop). The window hands its slots to this class and
// learns about changes and requests through the signals.
class DomainListController : public QObject
{
    Q_OBJECT

public:
    DomainListController(ListBox* list, DomainLibrary& library, QObject* parent = nullptr);
    ~DomainListController() override;

    ListBox* list() const { return m_list; }
    DomainLibrary& library() const { return m_library; }

    // Form settings of the list (12 columns, hidden 1-11, row height 24, multiple selection,
    // reorder, drag out, CSV drops). The host binds the list's events to the methods below.
    void setUpList();

    // The group the list shows, as the groups sidebar answers it; unset: the whole library.
    std::function<DomainFilter::GroupSelection()> groupSelection;

    // Search and filter. filterDomains is the one way the list is refilled; a rename still open
    // ends into its record first (see endRename).
    void filterDomains(const QString& searchText);
    void refilter() { filterDomains(m_searchText); }
    QString searchText() const { return m_searchText; }
    void setScope(DomainFilter::Scope scope);  // refills only while a search text is set
    // The scope pop-up's choice: refills with the field's text only when that text is not empty.
    void chooseScope(DomainFilter::Scope scope, const QString& fieldText);
    DomainFilter::Scope scope() const { return m_scope; }
    QString placeholderText() const { return DomainFilter::scopeText(m_scope); }
    void setShowInactive(bool show);           // refills
    void toggleShowInactive() { setShowInactive(!m_showInactive); }
    // Caption of View > Show/Hide Inactive Domains.
    QString showInactiveCaption() const;
    int inactiveDomains() const { return m_inactiveDomains; }
    QString domainCountText() const;
    QString inactiveCountText() const;
    // The selected domains are selected again by the next refill that shows them (the watcher's
    // re-read). Records are followed by their IDs, so a re-read that moves them loses nothing.
    void selectAgainAfterRefill();
    // A re-read that refilled nothing (the file could not be read) leaves no request behind for a
    // later refill of the user's (a search) to act on; one the lock holds waits for the unlock.
    void dropSelectAgain();
    // While held (the window is locked) nothing is selected, and refills select nothing again.
    // Release selects again only what a re-read of the library asked for (keepReread: the hold
    // comes from that re-read); any other hold leaves nothing selected after it.
    void holdSelection(bool keepReread);
    void releaseSelection();
    // Selects the rows of these records (the first scrolled into view); unknown IDs are passed over.
    void selectIds(const QStringList& ids);
    QStringList selectedIds() const;

    // Sort orders: a command presses the order's column, stores sortBy and marks the library
    // changed (also when the order was current already).
    void sortDomainsBy(const QString& sortBy);
    // What the library reader does after loading: press the stored order's column, no change mark.
    void applyStoredSortOrder();
    // Sorts the rows again in the current order; while a name is open for typing, once it has
    // ended (see ListBox::whenNoCellOpen). The selection stays on its records.
    void sortAgain();
    bool needToSort() const { return m_needToSort; }

    // Commands.
    // The new domain's row is made at once, a lookup running or not, its name open in place.
    void makeNewDomain();
    void duplicateDomain();
    void deleteDomain();
    bool areDeleting() const { return m_areDeleting; }
    void setDomainStatus();
    QString statusCaption() const;
    // Moves the domains with these IDs into a group ("" = out of every group), listed or not;
    // what a drop of domains on a group does.
    void moveToGroup(const QStringList& ids, const QString& groupId);
    // Opens the selected domain in the browser (refuses names that are not host names).
    void launchDomain();
    // Asks for a lookup of the selected domain (after the host-name check).
    void getWhoIsForSelected();

    // The action menu: its items for the current state, showing it (at a screen point), and
    // carrying out one command.
    DomainActionMenu::State actionMenuState() const;
    void showActionMenu(const QPoint& globalPos);
    void runAction(DomainActionMenu::Command command);
    // Test seam: when set, showActionMenu asks this for the choice instead of opening a menu.
    std::function<DomainActionMenu::Command(const QList<DomainActionMenu::Item>&)> chooseAction;

    // Selection helpers for the window and the detail pane.
    QList<int> selectedRows() const;
    int firstSelectedRow() const;

    // Ends an open rename as a click elsewhere does: the typed name goes through the edit-end
    // handling into its own record. mayLookUp false: no WHOIS lookup starts and nothing is asked
    // (the program is ending or the window is being locked).
    void endRename(bool mayLookUp);
    // The ID of a new domain whose first name is still being typed in place, empty when there is
    // none: it is no one's record until that name is ended.
    QString newDomainBeingNamed() const;
    // The name typed in the open rename, written into that record of data as ending the rename
    // would write it; the rename stays open. Nothing when no name is being typed.
    void writeOpenNameInto(LibraryData& data) const;

    // The list's events, which the host binds.
    bool keyDown(const QString& key);
    bool doubleClick();
    void cellGotFocus(int row, int column);
    void cellTextChange(int row, int column);
    void cellLostFocus(int row, int column);
    bool dragReorder(int newPosition, int parentRow);
    bool dragRow(QMimeData* data, int row);
    // The 500 x 40 picture a drag of domains shows: the name of one, or a badge counting several.
    QPixmap dragPicture(int row) const;
    void dropOnList(const QMimeData* data);
    bool paintBackground(ListBoxGraphics& g, int row, int column) const;
    bool paintText(ListBoxGraphics& g, int row, int column) const;

    // The text a drag of domains out of the list gives another program, and the format that carries
    // its domains, the only one the sidebar takes; only a list of ours takes such a drag.
    static QString dragMarker() { return QStringLiteral("qvryDOMAIN"); }
    static QString dragFormat() { return QStringLiteral("application/x-quillory-domain-drag"); }
    static bool isOwnDomainDrag(const QMimeData* data);
    // The IDs of the domains such a drag carries.
    static QStringList draggedIds(const QMimeData* data);
    // Tells the user that a name was not looked up because it is no domain name.
    static void showNotADomain(QWidget* parent, const QString& name, const QString& about = {});

signals:
    void libraryChanged();      // set `changed`
    void groupCountsChanged();  // redraw the sidebar's badges
    void countsChanged();       // fldDomainCount / fldInactiveDomains need new texts
    void refilled();
    // A lookup of the record at recordIndex is wanted; host already checked, in ASCII form.
    void whoisRequested(const QString& host, int recordIndex);
    // A domain's FTP server followed its new name; the detail pane shows the new server.
    void serverChanged(const QString& server);
    void csvFileDropped(const QString& path); // a readable file, to import
    void scanRequested();
    void changeDnsRequested(); // for the selected domains

private:
    std::vector<const ListBoxRow*> buildRows(const QList<int>& indices) const;
    QList<int> rowsOf(const QStringList& ids, const std::vector<const ListBoxRow*>& rows) const;
    void sortRowsInPlace();
    void sortRowsNow();
    void recordCustomOrder();
    DomainFilter::GroupSelection currentGroup() const;
    bool tryStartWhois(int row);
    // A domain whose FTP server is still empty or "untitled.com" takes its name as the server.
    bool serverFollowsName(int row) const;
    void writeServer(int row, const QString& text);

    QPointer<ListBox> m_list;
    DomainLibrary& m_library;
    std::unique_ptr<DomainRowCache> m_cache;

    QString m_searchText;
    DomainFilter::Scope m_scope = DomainFilter::Scope::Everything;
    bool m_showInactive = false; // inactive domains are hidden at every start
    int m_inactiveDomains = 0;
    QStringList m_selectAgain; // IDs
    bool m_selectionHeld = false;
    int m_sortColumn = 0;
    bool m_needToSort = false;
    bool m_areDeleting = false;

    // Type-ahead and rename state.
    QString m_typeAhead;
    qint64 m_lastKeyMs = 0;
    QString m_currentCell;
    bool m_hasNoName = false;
    bool m_lookupsHeld = false; // an edit ended by endRename(false)
    QString m_newDomainId;      // the new domain whose first name is being typed

    QTimer m_sortOrderTimer; // record the custom order after a drag
};
