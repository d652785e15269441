/*
 * Finds again the record a lookup was started for, first at its old index and then by scanning the
 * library, and builds targets from records as they are now.
 */
#include "whois/WhoisTarget.h"

#include "store/DomainLibrary.h"

namespace {

bool matches(const qvryDomain& record, const WhoisTarget& target)
{
    // Both must agree, the ID exactly and the name ignoring case, so a record renamed since the
    // lookup no longer matches and resolve gives 0.
    return record.id == target.id && record.name.compare(target.name, Qt::CaseInsensitive) == 0;
}

} // namespace

int WhoisTarget::resolve(const DomainLibrary& library) const
{
    if (index <= 0)
        return 0;
    if (index <= library.count() && matches(library.myDomains.at(index), *this))
        return index;
    // Records before it were deleted or moved; an empty ID is no identity to search by.
    if (id.isEmpty())
        return 0;
    // Library indices run from 1 to count(), and the first match wins.
    for (int i = 1; i <= library.count(); ++i)
        if (matches(library.myDomains.at(i), *this))
            return i;
    return 0;
}

WhoisTarget WhoisTarget::forRecord(const DomainLibrary& library, int index)
{
    if (index <= 0 || index > library.count())
        return {};
    const qvryDomain& record = library.myDomains.at(index);
    return {record.id, index, record.name, record.registrar, record.expiration};
}

WhoisTarget WhoisTarget::movedTo(const DomainLibrary& library, int index) const
{
    WhoisTarget moved = forRecord(library, index);
    moved.registrarAsked = registrarAsked;
    moved.expiryAsked = expiryAsked;
    return moved;
}
