/*
 * Turns domain records into list rows that carry them. It reads the tags back either from a built
 * row or from a row shown in a ListBox. The cells and tags pushed in build() follow the order of
 * the Cell and Tag enums, so the enum values serve as positions.
 */
#include "domain/DomainRow.h"

#include "platform/DateText.h"
#include "platform/ListBox.h"

namespace {

const QString& inactiveWord()
{
    static const QString word = QStringLiteral("Inactive");
    return word;
}

const QString& expiredWord()
{
    static const QString word = QStringLiteral("expired");
    return word;
}

QString tagText(const ListBoxRow& row, int tag)
{
    // A missing tag reads as empty, so the checks below come out false and the index as 0.
    return tag < row.cellTags.size() ? row.cellTags.at(tag).toString() : QString();
}

int indexFromText(const QString& text)
{
    // Fractions are cut off, as the rows were written by many hands.
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Rejects non-numbers, NaN, values below 1 and values above 2e9, which keeps the cast within
    // int: "12.9" gives 12, "0.5" gives 0.
    if (!ok || !(value >= 1.0) || value > 2.0e9)
        return 0;
    return int(value);
}

} // namespace

QString DomainRow::statusText(bool active)
{
    return active ? QStringLiteral("Active") : inactiveWord();
}

ListBoxRow DomainRow::build(const qvryDomain& r, int index, const QDate& today)
{
    ListBoxRow row;
    row.cells.reserve(CellCount);
    row.cells << r.name << r.ftpServer << r.ftpLogin << r.ftpPass << r.registrar << r.expiration << r.emails
              << r.notes << r.horSliderOffset << r.DNS << r.group << QString::number(r.sortOrder);
    row.cellTags.reserve(TagCount);
    row.cellTags << r.logins << r.subdomains << r.owner << r.DB << statusText(r.active);
    row.cellTags << (DateText::isReachedBy(r.expiration, today) ? QVariant(expiredWord()) : QVariant());
    // The empty QVariant fills the Unused slot so the ID and index land at their enum positions.
    row.cellTags << QVariant() << r.id << QString::number(index);
    return row;
}

ListBoxRow DomainRow::buildNew(const qvryDomain& r, int index)
{
    ListBoxRow row;
    row.cells.resize(CellCount);
    row.cells[Name] = r.name;
    row.cells[FtpServer] = r.name; // the detail pane shows the placeholder name as server until renamed
    row.cells[SliderOffset] = r.horSliderOffset;
    row.cells[GroupId] = r.group;
    // Tags left empty mean a new row reads as active and not expired.
    row.cellTags.resize(TagCount);
    row.cellTags[DomainId] = r.id;
    row.cellTags[RecordIndex] = QString::number(index);
    return row;
}

bool DomainRow::isInactive(const ListBoxRow& row)
{
    return tagText(row, Status).compare(inactiveWord(), Qt::CaseInsensitive) == 0;
}

bool DomainRow::isExpired(const ListBoxRow& row)
{
    return tagText(row, ExpiredMark).compare(expiredWord(), Qt::CaseInsensitive) == 0;
}

int DomainRow::recordIndex(const ListBoxRow& row)
{
    return indexFromText(tagText(row, RecordIndex));
}

bool DomainRow::isInactive(const ListBox& box, int row)
{
    // The ListBox forms apply the same reading rules to a row already in the list.
    return box.CellTag(row, Status).toString().compare(inactiveWord(), Qt::CaseInsensitive) == 0;
}

bool DomainRow::isExpired(const ListBox& box, int row)
{
    return box.CellTag(row, ExpiredMark).toString().compare(expiredWord(), Qt::CaseInsensitive) == 0;
}

int DomainRow::recordIndex(const ListBox& box, int row)
{
    return indexFromText(box.CellTag(row, RecordIndex).toString());
}

QString DomainRow::id(const ListBox& box, int row)
{
    return box.CellTag(row, DomainId).toString();
}
