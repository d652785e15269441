#pragma once

#include "mainwindow/DomainFilter.h"

#include <QFont>
#include <QObject>
#include <QPointer>

#include <functional>

struct LibraryData;

class DomainLibrary;
class DomainListController;
class ListBox;
class QMimeData;
class QPoint;
struct ListBoxGraphics;

// Runs the groups sidebar (boxGroups): its rows ("Domain Library", then one per group), the
// selection that filters the domain list, new/rename/move/delete group, count badges, the groups
// menu and drops of domains onto a group.
class GroupsSidebarController : public QObject
{
    Q_OBJECT

public:
    GroupsSidebarController(ListBox* list, DomainLibrary& library, DomainListController* domains,
                            QObject* parent = nullptr);

    ListBox* list() const { return m_list; }

    // Form settings of the list; the host binds its events to the methods below. Also tells the
    // domain list which group it shows.
    void setUpList();

    // False while the program fills controls itself (reading the library): the selection then
    // does not overwrite the stored selectedGroup. Unset: true.
    std::function<bool()> userChanged;

    // Rebuilds the rows from the library's group arrays (what the library reader does).
    void fillFromLibrary();
    // Selects the stored group's row while the sidebar is shown, "Domain Library" otherwise.
    void selectStoredGroup(bool sidebarShown);

    // The sidebar selection as the filter reads it: the first selected row decides.
    DomainFilter::GroupSelection selection() const;
    // The text above the domain list (fldGroup).
    QString groupLabel() const;

    // The selection changed (boxGroups_Change): refills the domain list, records selectedGroup.
    void selectionChanged();

    void makeNewGroup();
    void deleteGroup();
    void renameSelected();
    // The name typed in a group's open editor, written into data as ending the edit would write
    // it (a blank name changes nothing); the editor stays open.
    void writeOpenNameInto(LibraryData& data) const;

    // The count a row's badge shows: its group's count, or the library's size.
    int countForRow(int row) const;
    // The font of the count in a badge (bold, 13 pixels), made from the list's font.
    static QFont badgeFont(const QFont& listFont);
    // Width in pixels of the pill that shows count in font: room for two digits, or for every
    // digit from 100 up, and half a digit's worth of margin at each round end.
    static int badgeWidth(int count, const QFont& font);

    struct MenuItem
    {
        QString caption; // "-" for a separator
        QString tag;     // "Domain Library", a group ID, or "" for the sidebar command
        bool checked = false;
        bool operator==(const MenuItem&) const = default;
    };
    QList<MenuItem> groupsMenuItems(bool sidebarShown) const;
    void chooseGroupsMenuItem(const MenuItem& item);
    // Opens the groups menu (only while groups exist) and carries out the choice.
    void showGroupsMenu(const QPoint& globalPos, bool sidebarShown);

    // The list's events, which the host binds.
    bool keyDown(const QString& key);
    bool dragReorder(int newPosition, int parentRow);
    // A drag's enter, wherever on the sidebar it comes in (on a row or below the rows): true
    // refuses anything but a drag of our own domains, which the moves then decide.
    bool dragEnter(const QMimeData* data) const;
    // Marks the row under (x, y) for a drag of our own domains; true refuses anything else, and
    // such a drag anywhere but over a row.
    bool dragOver(int x, int y, const QMimeData* data);
    void clearDropMarks();
    void drop(const QMimeData* data);
    bool paintBackground(ListBoxGraphics& g, int row, int column) const;
    bool paintText(ListBoxGraphics& g, int row, int column) const;
    void cellTextChange(int row, int column);
    void cellLostFocus(int row, int column);
    // The row the last hover marked as drop target (-1 after a drop).
    int groupRow() const { return m_groupRow; }

signals:
    void libraryChanged();
    void groupLabelChanged(const QString& text);
    void groupsChanged();          // groups added or removed: redraw the groups triangle
    void toggleSidebarRequested(); // "Hide/Show Groups Sidebar" chosen

private:
    void syncArraysToRows();
    void addRow(const QString& name, const QString& id);

    QPointer<ListBox> m_list;
    DomainLibrary& m_library;
    QPointer<DomainListController> m_domains;
    bool m_deleting = false;
    bool m_pendingReorder = false;
    int m_groupRow = 0;
};
