#include "mainwindow/DomainListController.h"

#include "domain/DomainRow.h"
#include "mainwindow/DomainRowCache.h"
#include "mainwindow/DomainSort.h"
#include "platform/Clock.h"
#include "platform/ListBox.h"
#include "platform/ListOnlyDrags.h"
#include "store/DomainLibrary.h"

#include <vector>

// The domain list's set-up, its refill through the filter and the selection kept across refills.
// Sorting, keys and renaming, commands, drag and drop and painting live in the files named
// DomainListController<Concern>.cpp.

DomainListController::DomainListController(ListBox* list, DomainLibrary& library, QObject* parent)
    : QObject(parent)
    , m_list(list)
    , m_library(library)
    , m_cache(std::make_unique<DomainRowCache>())
{
    m_sortOrderTimer.setSingleShot(true);
    m_sortOrderTimer.setInterval(15);
    connect(&m_sortOrderTimer, &QTimer::timeout, this, &DomainListController::recordCustomOrder);
    m_sortColumn = DomainSort::columnFor(library.sortBy);
}

DomainListController::~DomainListController() = default;

void DomainListController::setUpList()
{
    ListBox* box = m_list;
    box->setColumnCount(DomainRow::CellCount);
    box->setColumnWidths(QStringLiteral("100%,0,0,0,0,0,0,0,0,0,0,0"));
    for (int c = 1; c < DomainRow::CellCount; ++c)
        box->setColumnHidden(c, true);
    box->setHasHeading(false);
    box->setDefaultRowHeight(24);
    box->setSelectionType(1);
    box->setHeadingSortable(false);
    box->setColumnEditable(DomainRow::Name, true);
    box->setColumnTextOffset(DomainRow::Name, 30); // room for the row icon
    box->setDragReorderRows(true);
    box->setDragOut(true);
    ListOnlyDrags::keep(dragFormat());
    box->AcceptFileDrop(QStringLiteral("csv"));
    box->DragPicture = [this](int row) { return dragPicture(row); };
}

DomainFilter::GroupSelection DomainListController::currentGroup() const
{
    return groupSelection ? groupSelection() : DomainFilter::GroupSelection::library();
}

// Filtering ---------------------------------------------------------------------------------------

void DomainListController::filterDomains(const QString& searchText)
{
    // A name still being typed ends into its record first, as a click elsewhere ends it: the new
    // rows are built from the records, and the old ones, editor and all, are dropped. Whatever
    // asked for the refill (a group or search scope chosen from a menu, the inactive domains
    // shown) thus keeps it.
    endRename(true);
    m_searchText = searchText;
    const DomainFilter::GroupSelection group = currentGroup();
    if (group.kind == DomainFilter::GroupSelection::None || !m_list)
        return;
    const DomainFilter::Result result = DomainFilter::filter(m_library, {searchText, m_scope, !m_showInactive, group});
    m_inactiveDomains = result.inactiveLeftOut;
    std::vector<const ListBoxRow*> rows = buildRows(result.indices);
    QList<int> selected;
    if (!m_selectionHeld) {
        selected = rowsOf(m_selectAgain, rows);
        m_selectAgain.clear();
    }
    // One selection change for the refill, with or without a row selected again.
    m_list->lendRows(std::move(rows), m_cache->owner(), selected);
    m_list->setScrollPosition(0);
    if (!selected.isEmpty())
        m_list->scrollTo(m_list->model()->index(selected.first(), 0));
    m_list->viewport()->update();
    emit countsChanged();
    emit refilled();
}

QList<int> DomainListController::rowsOf(const QStringList& ids, const std::vector<const ListBoxRow*>& rows) const
{
    QList<int> found;
    if (ids.isEmpty())
        return found;
    for (int row = 0; row < int(rows.size()); ++row) {
        const QList<QVariant>& tags = rows[size_t(row)]->cellTags;
        if (tags.size() > DomainRow::DomainId && ids.contains(tags.at(DomainRow::DomainId).toString()))
            found.append(row);
    }
    return found;
}

QStringList DomainListController::selectedIds() const
{
    QStringList ids;
    for (int row : selectedRows())
        ids.append(DomainRow::id(*m_list, row));
    return ids;
}

void DomainListController::selectIds(const QStringList& ids)
{
    if (!m_list)
        return;
    QList<int> rows;
    for (int row = 0; row < m_list->ListCount(); ++row)
        if (ids.contains(DomainRow::id(*m_list, row)))
            rows.append(row);
    m_list->selectRows(rows);
    if (!rows.isEmpty())
        m_list->scrollTo(m_list->model()->index(rows.first(), 0));
}

void DomainListController::selectAgainAfterRefill()
{
    if (!m_selectionHeld)
        m_selectAgain = selectedIds();
}

void DomainListController::dropSelectAgain()
{
    if (!m_selectionHeld)
        m_selectAgain.clear();
}

void DomainListController::holdSelection(bool keepReread)
{
    if (m_selectionHeld)
        return;
    m_selectionHeld = true;
    // A re-read's refill has selected its domain again (or has not come yet and still holds the
    // request): that domain waits for the unlock. Whatever the user had selected does not.
    if (!keepReread)
        m_selectAgain.clear();
    else if (m_selectAgain.isEmpty())
        m_selectAgain = selectedIds();
    if (m_list)
        m_list->setListIndex(-1);
}

void DomainListController::releaseSelection()
{
    if (!m_selectionHeld)
        return;
    m_selectionHeld = false;
    selectIds(m_selectAgain);
    m_selectAgain.clear();
}

std::vector<const ListBoxRow*> DomainListController::buildRows(const QList<int>& indices) const
{
    // Take the passing records in the library's cached sort order and reuse the rows built for
    // unchanged records: a keystroke's refill is one model reset, with no sort, no rebuild and no
    // copy of a row.
    std::vector<char> passes(size_t(m_library.myDomains.size()), 0);
    for (int i : indices)
        passes[size_t(i)] = 1;
    std::vector<int> shown;
    shown.reserve(size_t(indices.size()));
    for (int i : m_cache->order(m_library, m_sortColumn))
        if (passes[size_t(i)])
            shown.push_back(i);
    // One local date for the whole refill: local-time conversions per row would dominate.
    const QDate today = Clock::instance().now().toLocalTime().date();
    return m_cache->rows(m_library, shown, today);
}

void DomainListController::setScope(DomainFilter::Scope scope)
{
    m_scope = scope;
    if (!m_searchText.isEmpty())
        refilter();
}

void DomainListController::chooseScope(DomainFilter::Scope scope, const QString& fieldText)
{
    m_scope = scope;
    if (!fieldText.isEmpty())
        filterDomains(fieldText);
}

void DomainListController::setShowInactive(bool show)
{
    m_showInactive = show;
    refilter();
}

QString DomainListController::showInactiveCaption() const
{
    return m_showInactive ? QStringLiteral("Hide Inactive Domains") : QStringLiteral("Show Inactive Domains");
}

QString DomainListController::domainCountText() const
{
    return DomainFilter::domainCountText(m_list ? m_list->ListCount() : 0);
}

QString DomainListController::inactiveCountText() const
{
    return DomainFilter::inactiveCountText(m_inactiveDomains);
}
