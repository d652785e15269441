/*
 * Carries out the list's commands on the selected domains and builds the action menu that offers
 * them. Each command reads rows from the list, turns them into record indices or IDs through the
 * DomainRow tags, and changes the library through DomainOperations or GroupOperations. It then
 * either patches the list model in place or refills it with refilter. The host learns of the
 * change through libraryChanged, groupCountsChanged and countsChanged. runAction maps each menu
 * command onto the same public methods, so the menu and the window's own controls share one path.
 * Only record indices above 0 are ever acted on.
 */
#include "mainwindow/DomainListController.h"

#include "domain/DomainOperations.h"
#include "domain/DomainRow.h"
#include "domain/GroupOperations.h"
#include "platform/HostName.h"
#include "platform/ListBox.h"
#include "platform/OpenUrl.h"
#include "platform/PopupMenu.h"
#include "platform/UserMessages.h"
#include "store/DomainLibrary.h"

#include <QLineEdit>
#include <QMenu>
#include <QSet>

// The commands on domains (add, duplicate, delete, status, group, launch, lookup) and the action
// menu that offers them.

QList<int> DomainListController::selectedRows() const
{
    // Walks every row in ascending order. When the list widget is gone (the QPointer is null), the
    // result is empty.
    QList<int> rows;
    if (!m_list)
        return rows;
    for (int row = 0; row < m_list->ListCount(); ++row)
        if (m_list->Selected(row))
            rows.append(row);
    return rows;
}

int DomainListController::firstSelectedRow() const
{
    // Gives -1 when the list is gone; callers read any negative value as "nothing selected".
    return m_list ? m_list->ListIndex() : -1;
}

void DomainListController::makeNewDomain()
{
    if (!m_list)
        return;
    // A rename still open ends first: its sort must not move the rows under the new one.
    endRename(true);
    // The new domain joins the sidebar's group only when a real group is picked; any other
    // selection gives an empty group ID.
    const DomainFilter::GroupSelection group = currentGroup();
    const QString groupId = group.kind == DomainFilter::GroupSelection::Group ? group.groupId : QString();
    const int index = DomainOperations(m_library).addDomain(groupId);
    // The row is appended straight to the model rather than produced by a refill, so it sits at
    // the bottom whatever the search or sort order.
    m_list->listModel()->appendRow(DomainRow::buildNew(m_library.myDomains.at(index), index));
    emit groupCountsChanged();
    const int row = m_list->LastIndex();
    m_list->setListIndex(row);
    m_list->EditCell(row, DomainRow::Name);
    // The ID is recorded only when an editor really opened; cellLostFocus clears it again.
    if (QLineEdit* editor = m_list->ActiveCell()) {
        editor->selectAll();
        m_newDomainId = m_library.myDomains.at(index).id;
    }
    emit libraryChanged();
}

void DomainListController::duplicateDomain()
{
    const int source = firstSelectedRow();
    if (source < 0)
        return;
    // A copy index below 0 means nothing was duplicated, and the list is left as it was.
    const int index = DomainRow::recordIndex(*m_list, source);
    const int copy = DomainOperations(m_library).duplicate(index);
    if (copy < 0)
        return;
    ListBoxRow row = m_list->listModel()->row(source);
    // The copied row's tags are grown to TagCount so the DomainId and RecordIndex slots exist,
    // then pointed at the copy instead of the source.
    row.cellTags.resize(DomainRow::TagCount);
    row.cellTags[DomainRow::DomainId] = m_library.myDomains.at(copy).id;
    row.cellTags[DomainRow::RecordIndex] = QString::number(copy);
    m_list->listModel()->appendRow(std::move(row));
    emit groupCountsChanged();
    emit libraryChanged();
    m_list->setListIndex(m_list->LastIndex());
}

void DomainListController::deleteDomain()
{
    if (!m_list || m_areDeleting)
        return;
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    // The Guard clears m_areDeleting on every return, cancel included. While the question is open,
    // Backspace or the menu cannot start a second delete.
    m_areDeleting = true;
    struct Guard
    {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{m_areDeleting};

    // Act on exactly the domains the question named, by ID: a re-read of the library while the
    // question is open moves records and rows, so positions taken now mean nothing afterwards.
    QStringList targetIds;
    for (int row : rows)
        targetIds.append(DomainRow::id(*m_list, row));

    const int n = int(rows.size());
    const bool inGroup = currentGroup().kind == DomainFilter::GroupSelection::Group;
    const QString removeFromGroup = QStringLiteral("Remove from Group");
    const QString del = QStringLiteral("Delete");
    const QString cancel = QStringLiteral("Cancel");
    // Inside a group, "Remove from Group" is offered as well; only those two button texts lead to
    // any change.
    const QStringList buttons = inGroup ? QStringList{removeFromGroup, cancel, del} : QStringList{del, cancel};
    UserMessages::beep();
    QString answer = UserMessages::ask(m_list->window(),
                                       DomainOperations::deleteQuestion(n, m_list->Cell(rows.first(), DomainRow::Name)),
                                       DomainOperations::deleteExplanation(n),
                                       buttons,
                                       0,
                                       1);
    // Any & accelerator mark is dropped, and the comparison ignores case.
    answer.remove(QLatin1Char('&'));
    const bool deleting = answer.compare(del, Qt::CaseInsensitive) == 0;
    const bool removing = answer.compare(removeFromGroup, Qt::CaseInsensitive) == 0;
    if (!deleting && !removing)
        return;

    DomainOperations ops(m_library);
    GroupOperations groups(m_library);
    QList<int> indices;
    QStringList ids;
    // IDs are looked up again after the question; a domain that vanished meanwhile (index 0 or
    // below) is skipped.
    for (const QString& id : std::as_const(targetIds)) {
        const int index = m_library.indexOfId(id);
        if (index > 0) {
            indices.append(index);
            ids.append(id);
        }
    }
    if (removing) {
        // A domain is taken out of its group only while GroupOperations still knows that group.
        for (int index : std::as_const(indices)) {
            const QString group = m_library.myDomains.at(index).group;
            if (groups.indexOf(group) >= 0)
                ops.moveToGroup(index, group, QString());
        }
        emit groupCountsChanged();
        // A refill, not a patch, because the rows just taken out no longer belong to the group
        // being shown.
        refilter();
    } else {
        // deleteRecords returns the removed indices, which indexAfterDelete uses to renumber the
        // rows that stay.
        const QList<int> removed = ops.deleteRecords(indices, ids);
        // Take out the rows of the deleted records, then point every remaining row at its
        // record's new index.
        ListBoxModel* model = m_list->listModel();
        model->beginUpdate();
        // Runs backwards so that removeRow never shifts a row still waiting to be checked. A row
        // whose tags are too short to hold an ID is kept.
        for (int row = model->count() - 1; row >= 0; --row) {
            const QList<QVariant>& tags = model->row(row).cellTags;
            if (tags.size() > DomainRow::DomainId && ids.contains(tags.at(DomainRow::DomainId).toString()))
                model->removeRow(row);
        }
        for (int row = 0; row < model->count(); ++row) {
            const int index = DomainRow::recordIndex(model->row(row));
            if (index > 0)
                model->setCellTag(row, DomainRow::RecordIndex,
                                  QString::number(DomainOperations::indexAfterDelete(index, removed)));
        }
        model->endUpdate();
        // Nothing is selected after a delete, since the selected rows are gone.
        m_list->setListIndex(-1);
        emit groupCountsChanged();
        emit countsChanged();
    }
    emit libraryChanged();
}

QString DomainListController::statusCaption() const
{
    const QList<int> rows = selectedRows();
    // With no selection, the caption falls back to the "make inactive" wording.
    if (rows.isEmpty())
        return QStringLiteral("Make Domain Inactive");
    return DomainOperations::statusCaption(DomainRow::isInactive(*m_list, rows.first()), int(rows.size()));
}

void DomainListController::setDomainStatus()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    // The first selected row decides for all of them: if it is inactive, every selected domain
    // becomes active. For example, a selection of one inactive and then one active domain leaves
    // both active.
    const bool active = DomainRow::isInactive(*m_list, rows.first());
    QList<int> indices;
    for (int row : rows) {
        const int index = DomainRow::recordIndex(*m_list, row);
        if (index > 0) {
            indices.append(index);
            // The row's status tag changes right away. The refilter afterwards applies the
            // show-inactive setting to the new statuses.
            m_list->setCellTag(row, DomainRow::Status, DomainRow::statusText(active));
        }
    }
    DomainOperations(m_library).setActive(indices, active);
    refilter();
    emit libraryChanged();
}

void DomainListController::moveToGroup(const QStringList& ids, const QString& groupId)
{
    DomainOperations ops(m_library);
    bool moved = false;
    for (const QString& id : ids) {
        const int index = m_library.indexOfId(id);
        // IDs no longer in the library are passed over. If none is found, nothing is emitted or
        // redrawn.
        if (index <= 0)
            continue; // deleted since
        ops.moveToGroup(index, m_library.myDomains.at(index).group, groupId);
        moved = true;
    }
    if (!moved)
        return;
    // Only the GroupId cell of listed rows is patched; a set makes the per-row ID check cheap.
    const QSet<QString> carried(ids.begin(), ids.end());
    for (int row = 0; row < m_list->ListCount(); ++row)
        if (carried.contains(DomainRow::id(*m_list, row)))
            m_list->setCell(row, DomainRow::GroupId, groupId);
    emit libraryChanged();
    emit groupCountsChanged();
    // Only a single-group view can lose rows through a move, so only it needs a refill.
    if (currentGroup().kind == DomainFilter::GroupSelection::Group)
        refilter();
    // The sortBy text is compared case-insensitively.
    if (m_library.sortBy.compare(QStringLiteral("Group"), Qt::CaseInsensitive) == 0)
        sortAgain();
}

void DomainListController::launchDomain()
{
    const int row = firstSelectedRow();
    if (row < 0)
        return;
    const QString name = m_list->Cell(row, DomainRow::Name);
    const QUrl url = HostName::httpUrl(name);
    // A name that yields no valid http URL is reported, and the browser is not opened.
    if (!url.isValid()) {
        UserMessages::show(m_list->window(),
                           QStringLiteral("Cannot Launch Domain"),
                           QStringLiteral("\"%1\" is not a domain name that a browser can open.").arg(name));
        return;
    }
    OpenUrl::open(url);
}

void DomainListController::getWhoIsForSelected()
{
    const int row = firstSelectedRow();
    if (row >= 0)
        tryStartWhois(row);
}

DomainActionMenu::State DomainListController::actionMenuState() const
{
    DomainActionMenu::State state;
    // A missing list counts as disabled.
    state.listEnabled = m_list && m_list->isEnabled();
    state.sortBy = m_library.sortBy;
    state.haveGroups = !m_library.domainGroups.isEmpty();
    const QList<int> rows = selectedRows();
    state.selectedCount = int(rows.size());
    if (!rows.isEmpty()) {
        state.firstName = m_list->Cell(rows.first(), DomainRow::Name);
        state.firstInactive = DomainRow::isInactive(*m_list, rows.first());
    }
    return state;
}

void DomainListController::showActionMenu(const QPoint& globalPos)
{
    const QList<DomainActionMenu::Item> items = DomainActionMenu::items(actionMenuState());
    // When the test seam is set, no QMenu is created and its answer runs directly.
    if (chooseAction) {
        runAction(chooseAction(items));
        return;
    }
    QMenu menu(m_list);
    DomainActionMenu::fill(&menu, items);
    // Each menu action's data carries the Command as an int, which is turned back into a Command
    // here.
    PopupMenu::exec(menu, globalPos, [this](QAction* action) {
        runAction(DomainActionMenu::Command(action->data().toInt()));
    });
}

void DomainListController::runAction(DomainActionMenu::Command command)
{
    using Command = DomainActionMenu::Command;
    switch (command) {
    // Separator items carry no command, so choosing one does nothing.
    case Command::Separator: return;
    case Command::AddDomain: makeNewDomain(); return;
    case Command::ScanDomains:
        emit scanRequested();
        return;
    case Command::SortByName:
    case Command::SortByExpiration:
    case Command::SortByRegistrar:
    case Command::SortByDns:
    case Command::SortByGroup:
    // The six sort commands share one path; sortByFor gives each its stored order name.
    case Command::SortCustom: sortDomainsBy(DomainActionMenu::sortByFor(command)); return;
    case Command::MakeInactive:
    // Both commands toggle through setDomainStatus, which chooses the direction from the first
    // selected row.
    case Command::MakeActive: setDomainStatus(); return;
    case Command::ChangeDns:
        emit changeDnsRequested();
        return;
    case Command::GetWhoIs: getWhoIsForSelected(); return;
    case Command::Launch: launchDomain(); return;
    case Command::Delete: {
        const int row = firstSelectedRow();
        if (row < 0 || !m_list->isEnabled())
            return;
        UserMessages::beep();
        const QString answer = UserMessages::ask(
            m_list->window(),
            QStringLiteral("Are you sure you want to remove the domain ") + m_list->Cell(row, DomainRow::Name)
                + QStringLiteral("?"),
            DomainOperations::deleteExplanation(1),
            {QStringLiteral("&Delete"), QStringLiteral("Cancel")},
            0,
            1);
        // The answer is compared with "&Delete" unstripped, case aside. deleteDomain then acts on
        // every selected row, not only the one named in this question.
        if (answer.compare(QStringLiteral("&Delete"), Qt::CaseInsensitive) == 0 && !m_areDeleting)
            deleteDomain();
        return;
    }
    }
}
