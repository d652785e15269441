/*
 * Writes a parsed WHOIS answer into a library record, then copies that record into its row of the
 * list. Both write methods reject index 0 and anything above count(), change only the registrar
 * and expiration fields, and end in refreshRow, which finds the row through rowOf. With a null
 * list only the record changes.
 */
#include "whois/WhoisRecordWriter.h"

#include "domain/DomainRow.h"
#include "platform/Clock.h"
#include "platform/DateText.h"
#include "platform/ListBox.h"
#include "store/DomainLibrary.h"
#include "whois/WhoisParser.h"

WhoisRecordWriter::WhoisRecordWriter(DomainLibrary& library, ListBox* list)
    : m_library(library)
    , m_list(list)
{}

namespace {

// Takes a found part; a part not found only fills an empty field. True when a stored value was
// kept for want of an answer.
bool takePart(QString& stored, const QString& answer, bool found)
{
    // A field holding only spaces, or the marker in any case, counts as nothing stored. So "" or
    // "not found" takes even a missing part, which then stores the answer's own Not Found text.
    const bool storedNothing =
        stored.trimmed().isEmpty() || stored.compare(WhoisAnswer::NotFound, Qt::CaseInsensitive) == 0;
    if (found || storedNothing) {
        stored = answer;
        return false;
    }
    return true;
}

} // namespace

WhoisRecordWriter::Parts WhoisRecordWriter::writeLookup(int index, const WhoisAnswer& answer, Parts userChanged)
{
    if (index <= 0 || index > m_library.count())
        return {};
    qvryDomain& record = m_library.myDomains[index];
    Parts kept;
    // A part the user changed is skipped, so its kept flag stays false; the returned Parts names
    // only parts kept for want of an answer.
    if (!userChanged.registrar)
        kept.registrar = takePart(record.registrar, answer.registrar, answer.hasRegistrar());
    if (!userChanged.expiry)
        kept.expiry = takePart(record.expiration, answer.expiry, answer.hasExpiry());
    refreshRow(index);
    return kept;
}

bool WhoisRecordWriter::writeUpdate(int index, const WhoisAnswer& answer, Parts userChanged)
{
    if (index <= 0 || index > m_library.count())
        return false;
    qvryDomain& record = m_library.myDomains[index];
    bool changed = false;
    // A missing part never touches the field here. A difference of case only, such as "EXAMPLE"
    // against "Example", counts as no change, so the stored casing stays.
    if (!userChanged.registrar && answer.hasRegistrar()
        && record.registrar.compare(answer.registrar, Qt::CaseInsensitive) != 0) {
        record.registrar = answer.registrar;
        changed = true;
    }
    if (!userChanged.expiry && answer.hasExpiry()
        && record.expiration.compare(answer.expiry, Qt::CaseInsensitive) != 0) {
        record.expiration = answer.expiry;
        changed = true;
    }
    if (changed)
        refreshRow(index);
    return changed;
}

int WhoisRecordWriter::rowOf(int index) const
{
    if (!m_list || index <= 0)
        return -1;
    // Rows need not follow library order, so each row's record index is read back until one
    // matches.
    for (int row = 0; row < m_list->ListCount(); ++row)
        if (DomainRow::recordIndex(*m_list, row) == index)
            return row;
    return -1;
}

void WhoisRecordWriter::refreshRow(int index)
{
    const int row = rowOf(index);
    if (row < 0)
        return;
    const qvryDomain& record = m_library.myDomains.at(index);
    m_list->setCell(row, DomainRow::Registrar, record.registrar);
    m_list->setCell(row, DomainRow::Expiry, record.expiration);
    // The mark is rewritten only when DateText can read the stored text and the expired state
    // differs from what the row shows.
    if (const std::optional<QDate> date = DateText::parse(record.expiration)) {
        const bool expired = DateText::isReached(*date, Clock::instance().now());
        if (expired != DomainRow::isExpired(*m_list, row))
            m_list->setCellTag(row, DomainRow::ExpiredMark, expired ? QVariant(QStringLiteral("expired")) : QVariant());
    }
    m_list->InvalidateRow(row);
}
