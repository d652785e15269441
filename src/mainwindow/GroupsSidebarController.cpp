/*
 * Keeps a ListBox of groups in step with the DomainLibrary's parallel domainGroups and
 * domainGroupIDs arrays. Row 0 is always the "Domain Library" row and carries no ID; row k + 1
 * carries group k's ID in its idTag slot, and every lookup goes through that tag rather than the
 * row number. Changes go through GroupOperations on the library, after which libraryChanged or
 * groupsChanged tell the host. m_deleting keeps selectionChanged quiet while rows are rebuilt or
 * removed. m_pendingReorder links a drag reorder to the model reset handled by syncArraysToRows,
 * and drag hovers leave a markTag that paintBackground reads.
 */
#include "mainwindow/GroupsSidebarController.h"

#include "domain/GroupOperations.h"
#include "mainwindow/DomainListController.h"
#include "platform/ListBox.h"
#include "platform/PopupMenu.h"
#include "platform/UserMessages.h"
#include "store/DomainLibrary.h"
#include "store/Globals.h"
#include "store/LibraryData.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace {
// Serves as row 0's caption, as the label for a selection that includes row 0, and as the menu tag
// chooseGroupsMenuItem recognises.
const QString libraryRow = QStringLiteral("Domain Library");
// Stored in a hovered row's markTag slot; paintBackground compares it case-insensitively.
const QString dropMark = QStringLiteral("dragover!");
// Per-row tag slots: the group ID, and the drop-hover mark.
constexpr int idTag = 0;
constexpr int markTag = 1;
} // namespace

// The library is held by reference, so it must outlive the controller; the list and the domain
// controller are held as guarded pointers.
GroupsSidebarController::GroupsSidebarController(ListBox* list, DomainLibrary& library,
                                                 DomainListController* domains, QObject* parent)
    : QObject(parent)
    , m_list(list)
    , m_library(library)
    , m_domains(domains)
{
}

void GroupsSidebarController::setUpList()
{
    ListBox* box = m_list;
    // Column 1 is hidden and given no width, so only the name column shows, and only that column
    // can be edited.
    box->setColumnCount(2);
    box->setColumnWidths(QStringLiteral("100%,0"));
    box->setColumnHidden(1, true);
    box->setHasHeading(false);
    box->setDefaultRowHeight(25);
    box->setSelectionType(1);
    box->setHeadingSortable(false);
    box->setColumnEditable(0, true);
    // Rows can be reordered by dragging but not dragged out; drags in the domain list's format are
    // accepted.
    box->setDragReorderRows(true);
    box->setDragOut(false);
    box->AcceptDropFormat(DomainListController::dragFormat());
    // A drag reorder ends in a model reset; syncArraysToRows acts on it only when dragReorder has
    // set m_pendingReorder.
    connect(box->listModel(), &QAbstractItemModel::modelReset, this, &GroupsSidebarController::syncArraysToRows);
    // The domain list reads the group selection through this callback whenever it filters.
    if (m_domains)
        m_domains->groupSelection = [this] { return selection(); };
}

bool GroupsSidebarController::paintText(ListBoxGraphics& g, int row, int) const
{
    // Text on a selected row is drawn white; rows outside the list keep the colour they have.
    if (row >= 0 && row < m_list->ListCount() && m_list->Selected(row))
        g.ForeColor = QColor(0xFF, 0xFF, 0xFF);
    return false;
}

void GroupsSidebarController::cellTextChange(int, int)
{
    // Each keystroke in the open editor updates the label above the domain list while typing.
    if (QLineEdit* editor = m_list->ActiveCell())
        emit groupLabelChanged(editor->text());
}

void GroupsSidebarController::cellLostFocus(int row, int column)
{
    // Only the name column of a group row is handled; row 0 cannot be renamed.
    if (column != 0 || row <= 0 || row >= m_list->ListCount())
        return;
    GroupOperations groups(m_library);
    const QString id = m_list->CellTag(row, idTag).toString();
    // When renameGroup refuses, the cell is reset to the stored name; if the ID is no longer in
    // the library, the typed text stays.
    if (groups.renameGroup(id, m_list->Cell(row, 0)))
        emit libraryChanged();
    else if (const int k = groups.indexOf(id); k >= 0)
        m_list->setCell(row, 0, m_library.domainGroups.at(k)); // a blank name is refused

    // The label is sent again in either case, replacing the text cellTextChange sent during
    // typing.
    emit groupLabelChanged(groupLabel());
}

void GroupsSidebarController::writeOpenNameInto(LibraryData& data) const
{
    const QLineEdit* editor = m_list->ActiveCell();
    const int row = m_list->editRow();
    // The same row rules as cellLostFocus apply, and a blank text leaves data untouched.
    if (!editor || m_list->editColumn() != 0 || row <= 0 || row >= m_list->ListCount()
        || editor->text().trimmed().isEmpty())
        return;
    // The index is looked up in data's own groupIDs, not in m_library; the size check guards
    // against a names array shorter than the IDs array.
    const qsizetype k = data.groupIDs.indexOf(m_list->CellTag(row, idTag).toString());
    if (k >= 0 && k < data.groupNames.size())
        data.groupNames[k] = editor->text();
}

void GroupsSidebarController::addRow(const QString& name, const QString& id)
{
    // Row 0 is added with an empty ID and so gets no idTag at all.
    m_list->AddRow(name);
    if (!id.isEmpty())
        m_list->setCellTag(m_list->LastIndex(), idTag, id);
}

void GroupsSidebarController::fillFromLibrary()
{
    m_deleting = true; // no refills while the rows are rebuilt
    m_list->DeleteAllRows();
    addRow(libraryRow, QString());
    // The loop stops at the shorter array, so a name without an ID, or an ID without a name, gets
    // no row.
    for (int k = 0; k < m_library.domainGroups.size() && k < m_library.domainGroupIDs.size(); ++k)
        addRow(m_library.domainGroups.at(k), m_library.domainGroupIDs.at(k));
    m_deleting = false;
    // The guard is lifted before this signal, so handlers that change the selection are processed
    // normally.
    emit groupsChanged();
}

void GroupsSidebarController::selectStoredGroup(bool sidebarShown)
{
    int row = 0;
    // IDs match case-insensitively. If the sidebar is hidden or the stored ID has no row, row 0 is
    // chosen.
    if (sidebarShown && !m_library.selectedGroup.isEmpty()) {
        for (int r = 1; r < m_list->ListCount(); ++r)
            if (m_list->CellTag(r, idTag).toString().compare(m_library.selectedGroup, Qt::CaseInsensitive) == 0) {
                row = r;
                break;
            }
    }
    if (m_list->ListIndex() == row && m_list->SelCount() == 1)
        selectionChanged(); // no change signal for the same row, but the list must be filled
    else
        m_list->setListIndex(row);
}

DomainFilter::GroupSelection GroupsSidebarController::selection() const
{
    // Only ListIndex is read, so with several rows selected, the row ListIndex reports decides.
    const int row = m_list ? m_list->ListIndex() : -1;
    if (row < 0)
        return DomainFilter::GroupSelection::none();
    if (row == 0)
        return DomainFilter::GroupSelection::library();
    return DomainFilter::GroupSelection::group(m_list->CellTag(row, idTag).toString());
}

QString GroupsSidebarController::groupLabel() const
{
    // One row gives its name; several give "Domain Library" when row 0 is among them, otherwise a
    // count, such as "3 Groups".
    const int n = m_list->SelCount();
    if (n == 1)
        return m_list->Cell(m_list->ListIndex(), 0);
    if (m_list->ListCount() > 0 && m_list->Selected(0))
        return libraryRow;
    return QString::number(n) + QStringLiteral(" Groups");
}

void GroupsSidebarController::selectionChanged()
{
    // Skipped during rebuilds and deletions, whose end state is handled by the caller.
    if (m_deleting || !m_list)
        return;
    // An empty selection re-selects row 0 and returns without refiltering or recording anything.
    if (m_list->SelCount() == 0 && m_list->ListCount() > 0) {
        m_list->setListIndex(0); // a selected row is always required
        return;
    }
    if (m_domains)
        m_domains->refilter();
    // With no userChanged callback set, every change counts as the user's.
    const bool byUser = userChanged ? userChanged() : true;
    // A multiple selection clears selectedGroup, so selectStoredGroup later falls back to row 0.
    if (byUser)
        m_library.selectedGroup = m_list->SelCount() == 1 ? m_list->CellTag(m_list->ListIndex(), idTag).toString()
                                                          : QString();
    emit groupLabelChanged(groupLabel());
    m_list->setFocus();
}

void GroupsSidebarController::makeNewGroup()
{
    // createGroup gives no ID when every group number is taken, and then nothing is added.
    const std::optional<QString> id = GroupOperations(m_library).createGroup();
    if (!id) {
        UserMessages::show(m_list->window(),
                           QStringLiteral("No More Groups"),
                           QStringLiteral("Every group number is in use. Delete a group before you make a new one."),
                           UserMessages::Kind::Warning);
        return;
    }
    addRow(QStringLiteral("New Group"), *id);
    const int row = m_list->LastIndex();
    m_list->setListIndex(row);
    // The new row's name is opened for editing with its text selected, so typing replaces "New
    // Group"; cellLostFocus later stores the result through renameGroup.
    m_list->EditCell(row, 0);
    if (QLineEdit* editor = m_list->ActiveCell())
        editor->selectAll();
    emit libraryChanged();
    emit groupsChanged();
}

void GroupsSidebarController::renameSelected()
{
    const int row = m_list->ListIndex();
    if (row <= 0)
        return;
    m_list->EditCell(row, 0);
    if (QLineEdit* editor = m_list->ActiveCell())
        editor->selectAll();
}

void GroupsSidebarController::deleteGroup()
{
    const int first = m_list->ListIndex();
    // A current row of 0 means the library row, which cannot be deleted; the m_deleting check
    // stops a second deletion from starting while one is running.
    if (first <= 0 || m_deleting)
        return;
    QList<int> rows;
    QStringList ids;
    // Every selected row is collected, not only the current one, so a single confirmation deletes
    // them all.
    for (int r = 0; r < m_list->ListCount(); ++r) {
        if (m_list->Selected(r)) {
            rows.append(r);
            ids.append(m_list->CellTag(r, idTag).toString());
        }
    }
    UserMessages::beep();
    const QString answer = UserMessages::ask(m_list->window(),
                                             GroupOperations::deleteQuestion(int(rows.size()), m_list->Cell(first, 0)),
                                             QStringLiteral("The domains inside will not be deleted."),
                                             {QStringLiteral("&Delete"), QStringLiteral("Cancel")},
                                             0,
                                             1);
    // Anything but the Delete button, such as Cancel or closing the dialog, leaves everything as
    // it is.
    if (answer.compare(QStringLiteral("&Delete"), Qt::CaseInsensitive) != 0)
        return;
    m_deleting = true;
    // Removing rows from last to first keeps the remaining indices valid. For example, with rows 2
    // and 4 selected, removing 4 first leaves row 2 where it was.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        if (*it < m_list->ListCount())
            m_list->RemoveRow(*it);
    GroupOperations(m_library).deleteGroups(ids);
    m_deleting = false;
    emit libraryChanged();
    emit groupsChanged();
    m_list->setListIndex(0);
    // If row 0 is the current row after the call, selectionChanged is run directly, as setting the
    // same row may raise no change.
    if (m_list->ListIndex() == 0)
        selectionChanged();
    m_list->InvalidateRow();
}

bool GroupsSidebarController::keyDown(const QString& key)
{
    // Backspace (character 8) deletes the selection. The key is consumed even when there is
    // nothing to delete.
    if (key == QString(QChar(8))) {
        if (m_list->ListIndex() >= 0)
            deleteGroup();
        return true;
    }
    if (key == QString(QChar(0x0E))) { // Ctrl+N when the menu bar leaves it to us
        makeNewGroup();
        return true;
    }
    return false;
}

// Returning true refuses the move. Returning false lets the list move the rows, and the flag tells
// the model-reset handler to reorder the arrays.
bool GroupsSidebarController::dragReorder(int newPosition, int)
{
    // "Domain Library" stays on top: it never moves and nothing goes above it.
    if (m_list->Selected(0) || m_list->ListIndex() <= 0 || newPosition <= 0)
        return true;
    m_pendingReorder = true;
    return false;
}

void GroupsSidebarController::syncArraysToRows()
{
    if (!m_pendingReorder)
        return;
    m_pendingReorder = false;
    // Entry i of the arrays must belong to row i + 1 again; the rows carry their IDs.
    GroupOperations groups(m_library);
    // target is the array slot the next row's group must take. For example, arrays [A,B,C] with
    // rows B,A,C: B is moved from 1 to 0, giving [B,A,C]; A and C are then already at 1 and 2. A
    // row whose ID is unknown does not advance target.
    int target = 0;
    for (int row = 1; row < m_list->ListCount(); ++row) {
        const int k = groups.indexOf(m_list->CellTag(row, idTag).toString());
        if (k < 0)
            continue;
        groups.moveGroup(k, target);
        ++target;
    }
    emit libraryChanged();
}

bool GroupsSidebarController::dragEnter(const QMimeData* data) const
{
    // Taken wherever it comes in, also through the empty area below the rows: a drag refused at
    // its enter reaches none of the rows it then goes on to. Where it may drop, dragOver decides.
    return !(m_domains && DomainListController::isOwnDomainDrag(data));
}

bool GroupsSidebarController::dragOver(int x, int y, const QMimeData* data)
{
    // Domains go onto a row (a group, or the whole library), never onto the empty area below.
    const QPoint inView = m_list->viewport()->mapFrom(m_list.data(), QPoint(x, y));
    const int pointed = m_list->rowAtViewportY(inView.y());
    const int under = m_domains && DomainListController::isOwnDomainDrag(data) ? pointed : -1;
    // Every row is rewritten on each move, so at most one row carries the mark; other drags, or a
    // pointer below the rows, clear every mark.
    for (int row = 0; row < m_list->ListCount(); ++row)
        m_list->setCellTag(row, markTag, row == under ? QVariant(dropMark) : QVariant());
    // m_groupRow keeps the last row hovered, even after the pointer leaves the rows.
    if (under >= 0)
        m_groupRow = under;
    m_list->InvalidateRow();
    return under < 0;
}

void GroupsSidebarController::clearDropMarks()
{
    // Only rows that actually carry a mark are rewritten.
    for (int row = 0; row < m_list->ListCount(); ++row)
        if (m_list->CellTag(row, markTag).isValid())
            m_list->setCellTag(row, markTag, QVariant());
    m_list->InvalidateRow();
}

void GroupsSidebarController::drop(const QMimeData* data)
{
    // Only drags from our own domain list count, and they move the domains they carry, whatever
    // is selected by the time of the drop; the target is the row under the pointer at the drop,
    // never a row remembered from an earlier drag.
    const int target = m_list->dropRow();
    if (m_domains && DomainListController::isOwnDomainDrag(data) && target >= 0 && target < m_list->ListCount())
        m_domains->moveToGroup(DomainListController::draggedIds(data),
                               target == 0 ? QString() : m_list->CellTag(target, idTag).toString());
    // The hover state is reset and marks are cleared whether or not the drop moved anything.
    m_groupRow = -1;
    clearDropMarks();
}

int GroupsSidebarController::countForRow(int row) const
{
    // A negative count falls back to the library's full count; row 0, which has no ID tag, gets
    // its badge number this way.
    const int count = GroupOperations(m_library).countOf(m_list->CellTag(row, idTag).toString());
    return count >= 0 ? count : m_library.count();
}

QFont GroupsSidebarController::badgeFont(const QFont& listFont)
{
    QFont font = listFont;
    font.setBold(true);
    // A fixed 13 pixels, whatever size the list's font has; only the family and other attributes
    // are kept.
    font.setPixelSize(13);
    return font;
}

int GroupsSidebarController::badgeWidth(int count, const QFont& font)
{
    // The pill is drawn at twice its size and shown at half: measure the digit at that double
    // size and halve once.
    QFont twice = font;
    twice.setPixelSize(2 * font.pixelSize());
    const int digitWidth = QFontMetrics(twice).horizontalAdvance(QLatin1Char('0'));
    const int digits = int(QString::number(qMax(0, count)).size());
    // Under 100, room is always kept for two digits. For example, with a digit 15 pixels wide at
    // double size, a count of 7 gives (21 + 30) / 2 = 25, and 1234 gives (21 + 60) / 2 = 40.
    const int d = count < 100 ? 2 * digitWidth : digits * digitWidth;
    return (21 + d) / 2;
}

bool GroupsSidebarController::paintBackground(ListBoxGraphics& g, int row, int) const
{
    QPainter* p = g.painter;
    const bool dark = Globals::isDarkAppearance();
    // The background is filled before the range check, so empty space below the rows is painted
    // too; true is returned in every case.
    p->fillRect(0, 0, g.Width, g.Height, dark ? QColor(0x35, 0x35, 0x35) : QColor(0xE1, 0xE1, 0xE1));
    if (row < 0 || row >= m_list->ListCount()) 
        return true;
    p->setRenderHint(QPainter::Antialiasing);
    // A drop-hover mark takes the place of the selection colour and the badge.
    if (m_list->CellTag(row, markTag).toString().compare(dropMark, Qt::CaseInsensitive) == 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(2, 0, g.Width - 4, g.Height), 10, 10);
        p->fillPath(path, m_list->palette().color(QPalette::Highlight));
        g.ForeColor = Qt::white;
        return true;
    }
    const bool selected = m_list->Selected(row);
    if (selected)
        p->fillRect(0, 0, g.Width, g.Height, QColor(0x76, 0x76, 0x76));
    else if (row == 0 && m_list->ListIndex() >= 2) {
        p->setPen(dark ? QColor(0x5E, 0x5E, 0x5E) : QColor(0x95, 0x95, 0x95));
        p->drawLine(0, g.Height - 1, g.Width, g.Height - 1);
    }

    const int count = qMax(0, countForRow(row));
    const QFont font = badgeFont(m_list->font());
    const int width = badgeWidth(count, font);
    const int nameWidth = QFontMetrics(m_list->font()).horizontalAdvance(m_list->Cell(row, 0));
    // For example, a name 80 pixels wide with a 25-pixel badge needs a row at least 117 pixels
    // wide.
    if (g.Width < nameWidth + 12 + width)
        return true; // a long name loses its badge rather than being overlapped
    // The pill sits 4 pixels from the right and top edges, and is 18 high with fully rounded ends.
    const QRectF pill(g.Width - 4 - width, 4, width, 18);
    QPainterPath path;
    path.addRoundedRect(pill, 9, 9);
    p->fillPath(path, row == 0 ? QColor(0x00, 0x85, 0xCC) : QColor(0xA0, 0xA0, 0xA0));
    p->setPen(Qt::white);
    p->setFont(font);
    p->drawText(pill, Qt::AlignCenter, QString::number(count));
    return true;
}

QList<GroupsSidebarController::MenuItem> GroupsSidebarController::groupsMenuItems(bool sidebarShown) const
{
    QList<MenuItem> items;
    // Check marks appear only with a single selection, on the library item or on the group whose
    // ID matches the current row's, compared case-insensitively.
    const bool single = m_list->SelCount() == 1;
    const int selected = m_list->ListIndex();
    items.append({libraryRow, libraryRow, single && selected == 0});
    // The separator after the library item appears only when groups exist.
    if (!m_library.domainGroups.isEmpty())
        items.append({QStringLiteral("-"), QString(), false});
    const QString selectedId = selected > 0 ? m_list->CellTag(selected, idTag).toString() : QString();
    for (int k = 0; k < m_library.domainGroups.size() && k < m_library.domainGroupIDs.size(); ++k) {
        const QString& id = m_library.domainGroupIDs.at(k);
        items.append({m_library.domainGroups.at(k), id,
                      single && !selectedId.isEmpty() && selectedId.compare(id, Qt::CaseInsensitive) == 0});
    }
    items.append({QStringLiteral("-"), QString(), false});
    // The last item has an empty tag, which chooseGroupsMenuItem reads as the sidebar toggle.
    items.append({sidebarShown ? QStringLiteral("Hide Groups Sidebar") : QStringLiteral("Show Groups Sidebar"),
                  QString(), false});
    return items;
}

void GroupsSidebarController::chooseGroupsMenuItem(const MenuItem& item)
{
    // The order of tests matters: separators are ignored, an empty tag is the sidebar command,
    // then the library tag is checked, then group IDs. An ID with no row does nothing.
    if (item.caption == QStringLiteral("-"))
        return;
    if (item.tag.isEmpty()) {
        emit toggleSidebarRequested();
        return;
    }
    if (item.tag.compare(libraryRow, Qt::CaseInsensitive) == 0) {
        m_list->setListIndex(0);
        return;
    }
    for (int row = 1; row < m_list->ListCount(); ++row)
        if (m_list->CellTag(row, idTag).toString().compare(item.tag, Qt::CaseInsensitive) == 0) {
            m_list->setListIndex(row);
            return;
        }
}

void GroupsSidebarController::showGroupsMenu(const QPoint& globalPos, bool sidebarShown)
{
    // Without groups, no menu is shown, not even the sidebar command.
    if (m_library.domainGroups.isEmpty())
        return;
    const QList<MenuItem> items = groupsMenuItems(sidebarShown);
    QMenu menu(m_list);
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).caption == QStringLiteral("-")) {
            menu.addSeparator();
            continue;
        }
        QString caption = items.at(i).caption;
        // Ampersands are doubled so that a name like "A&B" shows its ampersand instead of a
        // mnemonic.
        QAction* action = menu.addAction(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The action's data holds the item's index in items, which the callback uses to find the
        // chosen item.
        action->setData(i);
        action->setCheckable(items.at(i).checked);
        action->setChecked(items.at(i).checked);
    }
    PopupMenu::exec(menu, globalPos, [this, &items](QAction* chosen) {
        chooseGroupsMenuItem(items.at(chosen->data().toInt()));
    });
}
