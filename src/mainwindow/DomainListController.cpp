#include "mainwindow/DomainListController.h"

#include "app/Globals.h"
#include "app/Pictures.h"
#include "mainwindow/DomainOperations.h"
#include "mainwindow/DomainRow.h"
#include "mainwindow/DomainRowCache.h"
#include "mainwindow/DomainSort.h"
#include "mainwindow/GroupOperations.h"
#include "platform/Clock.h"
#include "platform/HostName.h"
#include "platform/ListBox.h"
#include "platform/UserMessages.h"
#include "store/DomainLibrary.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUuid>

#include <vector>

namespace {

const QString untitled = QStringLiteral("untitled.com");

// Tells our own domain drags apart from look-alikes other programs could send.
const QByteArray& processToken()
{
    static const QByteArray token = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    return token;
}

} // namespace

DomainListController::DomainListController(ListBox* list, DomainLibrary& library, QObject* parent)
    : QObject(parent)
    , m_list(list)
    , m_library(library)
    , m_cache(std::make_unique<DomainRowCache>())
{
    m_sortOrderTimer.setSingleShot(true);
    m_sortOrderTimer.setInterval(15);
    connect(&m_sortOrderTimer, &QTimer::timeout, this, &DomainListController::recordCustomOrder);
    m_popupTimer.setSingleShot(true);
    m_popupTimer.setInterval(50);
    connect(&m_popupTimer, &QTimer::timeout, this, [this] { showActionMenu(QCursor::pos()); });
    m_sortColumn = DomainSort::columnFor(library.sortBy);
}

DomainListController::~DomainListController() = default;

void DomainListController::setUpList(Events events)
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
    box->setAcceptDrops(true);
    box->viewport()->installEventFilter(this);
    box->DragPicture = [this](int row) { return dragPicture(row); };
    if (events == Events::Host)
        return;

    box->KeyDown = [this](const QString& key) { return keyDown(key); };
    box->DoubleClick = [this] { return doubleClick(); };
    box->CompareRows = [this](int a, int b, int column, int& result) { return compareRows(a, b, column, result); };
    box->DragReorderRows = [this](int newPosition, int parentRow) { return dragReorder(newPosition, parentRow); };
    box->DragRow = [this](QMimeData* data, int row) { return dragRow(data, row); };
    box->DragOver = [this](int, int, const QMimeData* data, Qt::DropAction) { return dragOverList(data); };
    box->CellBackgroundPaint = [this](ListBoxGraphics& g, int row, int column) { return paintBackground(g, row, column); };
    box->CellTextPaint = [this](ListBoxGraphics& g, int row, int column) { return paintText(g, row, column); };
    connect(box, &ListBox::CellGotFocus, this, &DomainListController::cellGotFocus);
    connect(box, &ListBox::CellTextChange, this, &DomainListController::cellTextChange);
    connect(box, &ListBox::CellLostFocus, this, &DomainListController::cellLostFocus);
    connect(box, &ListBox::DropObject, this, [this](const QMimeData* data, Qt::DropAction) { dropOnList(data); });
}

bool DomainListController::doubleClick()
{
    const int row = m_list->ListIndex();
    if (row >= 0 && m_list->isEnabled()) {
        m_list->EditCell(row, DomainRow::Name);
        if (QLineEdit* editor = m_list->ActiveCell())
            editor->selectAll();
    }
    return true;
}

bool DomainListController::compareRows(int row1, int row2, int column, int& result) const
{
    result = DomainSort::compare(column, m_list->Cell(row1, column), m_list->Cell(row2, column));
    return true;
}

DomainFilter::GroupSelection DomainListController::currentGroup() const
{
    return groupSelection ? groupSelection() : DomainFilter::GroupSelection::library();
}

// Filtering ---------------------------------------------------------------------------------------

void DomainListController::filterDomains(const QString& searchText)
{
    m_searchText = searchText;
    const DomainFilter::GroupSelection group = currentGroup();
    if (group.kind == DomainFilter::GroupSelection::None || !m_list)
        return;
    const DomainFilter::Result result = DomainFilter::filter(m_library, {searchText, m_scope, !m_showInactive, group});
    m_inactiveDomains = result.inactiveLeftOut;
    std::vector<ListBoxRow> rows = buildRows(result.indices);
    QList<int> selected;
    if (!m_selectionHeld) {
        selected = rowsOf(m_selectAgain, rows);
        m_selectAgain.clear();
    }
    // One selection change for the refill, with or without a row selected again.
    m_list->setRows(std::move(rows), selected);
    m_list->setScrollPosition(0);
    if (!selected.isEmpty())
        m_list->scrollTo(m_list->model()->index(selected.first(), 0));
    m_list->viewport()->update();
    emit countsChanged();
    emit refilled();
}

QList<int> DomainListController::rowsOf(const QStringList& ids, const std::vector<ListBoxRow>& rows) const
{
    QList<int> found;
    if (ids.isEmpty())
        return found;
    for (int row = 0; row < int(rows.size()); ++row) {
        const QList<QVariant>& tags = rows[size_t(row)].cellTags;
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

void DomainListController::holdSelection()
{
    if (m_selectionHeld)
        return;
    m_selectionHeld = true;
    // A re-read may already have asked for its own selection; that one is the user's.
    if (m_selectAgain.isEmpty())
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

std::vector<ListBoxRow> DomainListController::buildRows(const QList<int>& indices) const
{
    // Take the passing records in the library's cached sort order and reuse the rows built for
    // unchanged records: a keystroke's refill is one model reset, with no sort and no rebuild.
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

// Sorting -----------------------------------------------------------------------------------------

void DomainListController::sortDomainsBy(const QString& sortBy)
{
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

// Keys and renaming -------------------------------------------------------------------------------

bool DomainListController::keyDown(const QString& key)
{
    const bool enabled = m_list->isEnabled();
    // Type-ahead: every key joins the buffer; a pause of more than a second starts afresh.
    const qint64 nowMs = Clock::instance().now().toMSecsSinceEpoch();
    if (nowMs - m_lastKeyMs > 1000)
        m_typeAhead.clear();
    m_lastKeyMs = nowMs;
    m_typeAhead += key;
    if (enabled) {
        for (int row = 0; row < m_list->ListCount(); ++row) {
            if (m_list->Cell(row, DomainRow::Name).startsWith(m_typeAhead, Qt::CaseInsensitive)) {
                m_list->setListIndex(row);
                m_list->setScrollPosition(row);
                break;
            }
        }
    }

    const QChar c = key.size() == 1 ? key.at(0) : QChar();
    const int row = m_list->ListIndex();
    if (c == QChar(13)) {
        if (row >= 0 && enabled) {
            m_list->EditCell(row, DomainRow::Name);
            if (QLineEdit* editor = m_list->ActiveCell())
                editor->selectAll();
        }
        return true;
    }
    if (!enabled && (c == QChar(30) || c == QChar(31)))
        return true;
    if (c == QChar(8)) {
        if (row >= 0 && enabled && !m_areDeleting)
            deleteDomain();
        return true;
    }
    if (c == QChar(28) || c == QChar(29) || c == QChar(30) || c == QChar(31) || c == QChar(9))
        return false;
    return true;
}

void DomainListController::cellGotFocus(int row, int column)
{
    m_hasNoName = serverFollowsName(row);
    m_currentCell = m_list->Cell(row, column);
}

bool DomainListController::serverFollowsName(int row) const
{
    // Decided from the record itself: whatever a pane shows may be stale or not loaded yet.
    const int index = DomainRow::recordIndex(*m_list, row);
    QString server = m_list->Cell(row, DomainRow::FtpServer);
    if (index > 0 && index < m_library.myDomains.size()
        && m_library.myDomains.at(index).id == DomainRow::id(*m_list, row))
        server = m_library.myDomains.at(index).ftpServer;
    return server.isEmpty() || server.compare(untitled, Qt::CaseInsensitive) == 0;
}

void DomainListController::writeServer(int row, const QString& text)
{
    m_list->setCell(row, DomainRow::FtpServer, text);
    const int index = DomainRow::recordIndex(*m_list, row);
    if (index > 0 && index < m_library.myDomains.size())
        m_library.myDomains[index].ftpServer = text;
    if (setServerFieldText)
        setServerFieldText(text); // the detail pane shows the new server
}

void DomainListController::cellTextChange(int row, int column)
{
    if (column == DomainRow::Name) {
        if (m_hasNoName || serverFollowsName(row))
            if (QLineEdit* editor = m_list->ActiveCell())
                writeServer(row, editor->text());
    }
    emit libraryChanged();
}

void DomainListController::cellLostFocus(int row, int column)
{
    if (column != DomainRow::Name || row < 0 || row >= m_list->ListCount())
        return;
    const QString cleaned = DomainOperations::stripWww(m_list->Cell(row, DomainRow::Name));
    m_list->setCell(row, DomainRow::Name, cleaned);
    DomainOperations(m_library).setName(DomainRow::recordIndex(*m_list, row), cleaned);

    const bool autoWhois = autoGetWhoIs ? autoGetWhoIs() : Globals::autoGetWhoIs;
    const bool byName = DomainSort::columnFor(m_library.sortBy) == DomainSort::ByName;
    if (DomainOperations::shouldStartWhois(autoWhois, cleaned, m_currentCell) && tryStartWhois(row)) {
        if (byName)
            m_needToSort = true; // sorted when the lookup ends
    } else if (byName) {
        sortAgain();
    }
    m_list->setFocus();
}

bool DomainListController::tryStartWhois(int row)
{
    const QString name = m_list->Cell(row, DomainRow::Name);
    const std::optional<QString> host = HostName::toAce(name);
    if (!host) {
        emit whoisRefused(name);
        showNotADomain(m_list ? m_list->window() : nullptr, name);
        return false;
    }
    if (startWhois)
        startWhois(*host, DomainRow::recordIndex(*m_list, row));
    return true;
}

void DomainListController::showNotADomain(QWidget* parent, const QString& name)
{
    UserMessages::show(parent,
                       QStringLiteral("No WhoIs Lookup"),
                       QStringLiteral("\"%1\" is not a domain name, so it was not looked up.").arg(name));
}

// Commands ----------------------------------------------------------------------------------------

QList<int> DomainListController::selectedRows() const
{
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
    return m_list ? m_list->ListIndex() : -1;
}

void DomainListController::makeNewDomain()
{
    if (!m_list || !m_list->isEnabled())
        return;
    const DomainFilter::GroupSelection group = currentGroup();
    const QString groupId = group.kind == DomainFilter::GroupSelection::Group ? group.groupId : QString();
    const int index = DomainOperations(m_library).addDomain(groupId);
    m_list->listModel()->appendRow(DomainRow::buildNew(m_library.myDomains.at(index), index));
    emit groupCountsChanged();
    const int row = m_list->LastIndex();
    m_list->setListIndex(row);
    m_list->EditCell(row, DomainRow::Name);
    if (QLineEdit* editor = m_list->ActiveCell())
        editor->selectAll();
    emit libraryChanged();
}

void DomainListController::duplicateDomain()
{
    const int source = firstSelectedRow();
    if (source < 0)
        return;
    const int index = DomainRow::recordIndex(*m_list, source);
    const int copy = DomainOperations(m_library).duplicate(index);
    if (copy < 0)
        return;
    ListBoxRow row = m_list->listModel()->row(source);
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
    const QStringList buttons = inGroup ? QStringList{removeFromGroup, cancel, del} : QStringList{del, cancel};
    UserMessages::beep();
    QString answer = UserMessages::ask(m_list->window(),
                                       DomainOperations::deleteQuestion(n, m_list->Cell(rows.first(), DomainRow::Name)),
                                       DomainOperations::deleteExplanation(n),
                                       buttons,
                                       0,
                                       1);
    answer.remove(QLatin1Char('&'));
    const bool deleting = answer.compare(del, Qt::CaseInsensitive) == 0;
    const bool removing = answer.compare(removeFromGroup, Qt::CaseInsensitive) == 0;
    if (!deleting && !removing)
        return;

    DomainOperations ops(m_library);
    GroupOperations groups(m_library);
    QList<int> indices;
    QStringList ids;
    for (const QString& id : std::as_const(targetIds)) {
        const int index = m_library.indexOfId(id);
        if (index > 0) {
            indices.append(index);
            ids.append(id);
        }
    }
    if (removing) {
        for (int index : std::as_const(indices)) {
            const QString group = m_library.myDomains.at(index).group;
            if (groups.indexOf(group) >= 0)
                ops.moveToGroup(index, group, QString());
        }
        emit groupCountsChanged();
        refilter();
    } else {
        const QList<int> removed = ops.deleteRecords(indices, ids);
        // Take out the rows of the deleted records, then point every remaining row at its
        // record's new index.
        ListBoxModel* model = m_list->listModel();
        model->beginUpdate();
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
        m_list->setListIndex(-1);
        emit groupCountsChanged();
        emit countsChanged();
    }
    emit libraryChanged();
}

QString DomainListController::statusCaption() const
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return QStringLiteral("Make Domain Inactive");
    return DomainOperations::statusCaption(DomainRow::isInactive(*m_list, rows.first()), int(rows.size()));
}

void DomainListController::setDomainStatus()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    const bool active = DomainRow::isInactive(*m_list, rows.first());
    QList<int> indices;
    for (int row : rows) {
        const int index = DomainRow::recordIndex(*m_list, row);
        if (index > 0) {
            indices.append(index);
            m_list->setCellTag(row, DomainRow::Status, DomainRow::statusText(active));
        }
    }
    DomainOperations(m_library).setActive(indices, active);
    refilter();
    emit libraryChanged();
}

void DomainListController::moveSelectedToGroup(const QString& groupId)
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    DomainOperations ops(m_library);
    for (int row : rows) {
        ops.moveToGroup(DomainRow::recordIndex(*m_list, row), m_list->Cell(row, DomainRow::GroupId), groupId);
        m_list->setCell(row, DomainRow::GroupId, groupId);
    }
    emit libraryChanged();
    emit groupCountsChanged();
    if (currentGroup().kind == DomainFilter::GroupSelection::Group)
        refilter();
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
    if (!url.isValid()) {
        UserMessages::show(m_list->window(),
                           QStringLiteral("Cannot Launch Domain"),
                           QStringLiteral("\"%1\" is not a domain name that a browser can open.").arg(name));
        return;
    }
    if (openUrl)
        openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

void DomainListController::getWhoIsForSelected()
{
    const int row = firstSelectedRow();
    if (row >= 0)
        tryStartWhois(row);
}

// Drag and drop -----------------------------------------------------------------------------------

bool DomainListController::isOwnDomainDrag(const QMimeData* data)
{
    if (!data || data->text().compare(dragMarker(), Qt::CaseInsensitive) != 0)
        return false;
    return data->data(dragFormat()).split('\n').value(0) == processToken();
}

bool DomainListController::dragRow(QMimeData* data, int)
{
    if (groupSidebarShown && !groupSidebarShown())
        return false;
    // The marker and the domain IDs only: never a cell, so no password leaves the program.
    data->setText(dragMarker());
    QByteArray ids = processToken();
    for (int row : selectedRows())
        ids += '\n' + DomainRow::id(*m_list, row).toUtf8();
    data->setData(dragFormat(), ids);
    return true;
}

QPixmap DomainListController::dragPicture(int row) const
{
    // 500 x 40: the row icon with the domain's name, or a blue badge counting the domains dragged.
    QPixmap picture(500, 40);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawPixmap(0, 10, item());
    p.setFont(QApplication::font());
    const int count = m_list->SelCount();
    if (count == 1) {
        p.setPen(Qt::black);
        p.drawText(33, 24, m_list->Cell(row, DomainRow::Name));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x28, 0xA1, 0xE2));
        p.drawRoundedRect(QRectF(33, 12, 100, 15), 7.5, 7.5);
        p.setPen(Qt::white);
        p.drawText(count < 1000 ? 48 : 42, 24, QString::number(count) + QStringLiteral(" Domains"));
    }
    return picture;
}

namespace {
QString droppedCsv(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return QString();
    const QUrl first = data->urls().first();
    if (!first.isLocalFile())
        return QString();
    const QString path = first.toLocalFile();
    return QFileInfo(path).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0 ? path : QString();
}
} // namespace

bool DomainListController::dragOverList(const QMimeData* data)
{
    return droppedCsv(data).isEmpty(); // true refuses
}

void DomainListController::dropOnList(const QMimeData* data)
{
    const QString path = droppedCsv(data);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        UserMessages::show(m_list->window(),
                           QStringLiteral("The file could not be opened."),
                           QStringLiteral("Check that \"%1\" exists and that you may read it.")
                               .arg(QFileInfo(path).fileName()),
                           UserMessages::Kind::Warning);
        return;
    }
    file.close();
    if (importCsv)
        importCsv(path);
}

// Painting ----------------------------------------------------------------------------------------

bool DomainListController::paintBackground(ListBoxGraphics& g, int row, int) const
{
    g.ForeColor = Globals::getGreyRowColor();
    g.fillRect(0, 0, g.Width, g.Height);
    if (row < 0 || row >= m_list->ListCount())
        return false;
    if (DomainRow::isInactive(*m_list, row)) {
        g.ForeColor = QColor(0xB9, 0xB9, 0xB9);
        g.fillRect(0, 0, g.Width, g.Height);
    }
    if (DomainRow::isExpired(*m_list, row)) {
        g.ForeColor = Globals::getRedRowColor();
        g.fillRect(0, 0, g.Width, g.Height);
    }
    return false;
}

bool DomainListController::paintText(ListBoxGraphics& g, int row, int column) const
{
    if (column == DomainRow::Name && g.painter) {
        const QPixmap& icon = item2x();
        if (!icon.isNull())
            g.painter->drawPixmap(QRect(3, 2, 20, 20), icon);
    }
    if (row >= 0 && row < m_list->ListCount() && DomainRow::isInactive(*m_list, row) && !m_list->Selected(row))
        g.ForeColor = QColor(0x52, 0x52, 0x52);
    return false;
}

bool DomainListController::eventFilter(QObject* watched, QEvent* event)
{
    // A right-click opens the action menu a moment later; with several rows selected it must not
    // change the selection the menu is about.
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            if (contextClick)
                contextClick();
            else
                m_popupTimer.start();
            if (m_list->SelCount() > 1)
                return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Action menu ---------------------------------------------------------------------------------

DomainActionMenu::State DomainListController::actionMenuState() const
{
    DomainActionMenu::State state;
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
    DomainActionMenu::Command chosen = DomainActionMenu::Command::Separator;
    if (chooseAction) {
        chosen = chooseAction(items);
    } else {
        QMenu menu(m_list);
        DomainActionMenu::fill(&menu, items);
        if (QAction* action = menu.exec(globalPos))
            chosen = DomainActionMenu::Command(action->data().toInt());
    }
    runAction(chosen);
}

void DomainListController::runAction(DomainActionMenu::Command command)
{
    using Command = DomainActionMenu::Command;
    switch (command) {
    case Command::Separator: return;
    case Command::AddDomain: makeNewDomain(); return;
    case Command::ScanDomains:
        if (scanDomains)
            scanDomains();
        return;
    case Command::SortByName:
    case Command::SortByExpiration:
    case Command::SortByRegistrar:
    case Command::SortByDns:
    case Command::SortByGroup:
    case Command::SortCustom: sortDomainsBy(DomainActionMenu::sortByFor(command)); return;
    case Command::MakeInactive:
    case Command::MakeActive: setDomainStatus(); return;
    case Command::ChangeDns:
        if (changeDnsForSelection)
            changeDnsForSelection();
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
        if (answer.compare(QStringLiteral("&Delete"), Qt::CaseInsensitive) == 0 && !m_areDeleting)
            deleteDomain();
        return;
    }
    }
}
