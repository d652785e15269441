#include "mainwindow/DomainListController.h"

#include "domain/DomainOperations.h"
#include "domain/DomainRow.h"
#include "mainwindow/DomainSort.h"
#include "platform/Clock.h"
#include "platform/HostName.h"
#include "platform/ListBox.h"
#include "platform/UserMessages.h"
#include "store/DomainLibrary.h"
#include "store/Globals.h"
#include "store/LibraryData.h"

#include <QApplication>
#include <QLineEdit>

#include <utility>

// The domain list's keys (type-ahead, Return, Backspace) and renaming a domain in place.

namespace {

const QString untitled = QStringLiteral("untitled.com");

} // namespace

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
    // Up, Down, Home and End move the selection: not while the list is disabled.
    const bool moves = c == QChar(30) || c == QChar(31) || c == QChar(1) || c == QChar(4);
    if (!enabled && moves)
        return true;
    if (c == QChar(8)) {
        if (row >= 0 && enabled && !m_areDeleting)
            deleteDomain();
        return true;
    }
    // The list moves its selection (Home and End to the first and last row shown), Tab the focus.
    if (moves || c == QChar(28) || c == QChar(29) || c == QChar(9))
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
    emit serverChanged(text);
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
    // However the editor closed, the new domain's first naming is over: it is a record now.
    m_newDomainId.clear();
    if (column != DomainRow::Name || row < 0 || row >= m_list->ListCount())
        return;
    const int index = DomainRow::recordIndex(*m_list, row);
    // Another library took the place of the one the row was filled from (a new library, older data
    // converted) and the refill closes the editor: the row names none of the records there now.
    if (index > 0 && index < m_library.myDomains.size()
        && m_library.myDomains.at(index).id != DomainRow::id(*m_list, row))
        return;
    const QString typed = m_list->Cell(row, DomainRow::Name);
    const QString cleaned = DomainOperations::stripWww(typed);
    m_list->setCell(row, DomainRow::Name, cleaned);
    const bool renamed =
        index > 0 && index < m_library.myDomains.size() && m_library.myDomains.at(index).name != cleaned;
    DomainOperations(m_library).setName(index, cleaned);
    // The typing marked the library changed, but a save since the last keystroke (the autosave)
    // has taken that mark away: a typed name that changes the record marks it again.
    if (renamed && typed != m_currentCell)
        emit libraryChanged();

    const bool byName = DomainSort::columnFor(m_library.sortBy) == DomainSort::ByName;
    if (!m_lookupsHeld && DomainOperations::shouldStartWhois(Globals::autoGetWhoIs, cleaned, m_currentCell)
        && tryStartWhois(row)) {
        if (byName)
            m_needToSort = true; // sorted when the lookup ends
    } else if (byName) {
        sortAgain();
    }
    // Back to the list from its editor; a click that ended the edit in another field keeps the
    // keyboard there.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus == m_list || m_list->isAncestorOf(focus))
        m_list->setFocus();
}

void DomainListController::endRename(bool mayLookUp)
{
    if (!m_list || !m_list->isEditing())
        return;
    const bool held = std::exchange(m_lookupsHeld, !mayLookUp);
    m_list->closeOpenEditor(true);
    m_lookupsHeld = held;
}

QString DomainListController::newDomainBeingNamed() const
{
    return m_list && m_list->isEditing() ? m_newDomainId : QString();
}

void DomainListController::writeOpenNameInto(LibraryData& data) const
{
    if (!m_list || !m_list->ActiveCell() || m_list->editColumn() != DomainRow::Name)
        return;
    const int row = m_list->editRow();
    if (row < 0 || row >= m_list->ListCount())
        return;
    const QString id = DomainRow::id(*m_list, row);
    for (qvryDomain& record : data.domains)
        if (!id.isEmpty() && record.id == id) {
            record.name = DomainOperations::stripWww(m_list->ActiveCell()->text());
            return;
        }
}

bool DomainListController::tryStartWhois(int row)
{
    const QString name = m_list->Cell(row, DomainRow::Name);
    const std::optional<QString> host = HostName::toAce(name);
    if (!host) {
        showNotADomain(m_list ? m_list->window() : nullptr, name);
        return false;
    }
    emit whoisRequested(*host, DomainRow::recordIndex(*m_list, row));
    return true;
}

void DomainListController::showNotADomain(QWidget* parent, const QString& name, const QString& about)
{
    UserMessages::show(parent,
                       QStringLiteral("No WhoIs Lookup"),
                       QStringLiteral("\"%1\" is not a domain name, so it was not looked up.").arg(name),
                       UserMessages::Kind::Information,
                       about);
}
