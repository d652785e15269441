#include "mainwindow/DomainListController.h"

#include "domain/DomainOperations.h"
#include "domain/DomainRow.h"
#include "mainwindow/DomainSort.h"
#include "platform/ListBox.h"
#include "store/DomainLibrary.h"

#include <vector>

// The domain list's sort orders and the custom order dragged by hand.

void DomainListController::sortDomainsBy(const QString& sortBy)
{
    // The user's own choice acts at once: a name still being typed ends into its record first.
    endRename(true);
    m_sortColumn = DomainSort::columnFor(sortBy);
    sortRowsInPlace();
    m_library.sortBy = DomainSort::sortByFor(m_sortColumn);
    emit libraryChanged();
}

void DomainListController::applyStoredSortOrder()
{
    m_sortColumn = DomainSort::columnFor(m_library.sortBy);
    sortRowsInPlace();
}

void DomainListController::sortAgain()
{
    sortRowsInPlace();
}

void DomainListController::sortRowsInPlace()
{
    // Every re-sort comes here. One that comes on its own (a lookup's answer) while a name is
    // being typed waits for the edit to end: sorting now would close the editor mid-name.
    if (m_list)
        m_list->whenNoCellOpen(QStringLiteral("sort"), [self = QPointer<DomainListController>(this)] {
            if (self)
                self->sortRowsNow();
        });
}

void DomainListController::sortRowsNow()
{
    m_needToSort = false;
    if (!m_list || m_list->ListCount() < 2)
        return;
    // Keys once per row; the model moves the rows and keeps the selection on them.
    ListBoxModel* model = m_list->listModel();
    std::vector<DomainSort::Key> keys;
    keys.reserve(size_t(model->count()));
    for (int row = 0; row < model->count(); ++row)
        keys.push_back(DomainSort::keyFor(m_sortColumn, model->cell(row, m_sortColumn)));
    m_list->setSortedColumn(m_sortColumn);
    model->sortRows([&keys](int a, int b) { return DomainSort::compareKeys(keys[size_t(a)], keys[size_t(b)]) < 0; });
    // The selected domain moved with its row (a new or renamed one often far): keep it in view.
    if (const int selected = m_list->ListIndex(); selected >= 0)
        m_list->scrollTo(m_list->model()->index(selected, 0));
    m_list->viewport()->update();
}

bool DomainListController::dragReorder(int, int)
{
    // Positions can only be recorded while the whole library is listed; a reorder inside a group
    // would be undone by the next sort, so it is refused rather than silently lost.
    if (currentGroup().kind != DomainFilter::GroupSelection::Library)
        return true;
    m_library.sortBy = QStringLiteral("Custom");
    emit libraryChanged();
    m_sortOrderTimer.start();
    return false;
}

void DomainListController::recordCustomOrder()
{
    if (!m_list)
        return;
    QList<int> shown;
    for (int row = 0; row < m_list->ListCount(); ++row) {
        shown.append(DomainRow::recordIndex(*m_list, row));
        m_list->setCell(row, DomainRow::CustomPosition, QString::number(row));
    }
    DomainOperations(m_library).recordCustomOrder(shown);
}
