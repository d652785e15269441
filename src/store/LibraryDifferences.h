#pragma once

#include "store/qvryDomain.h"

#include <QList>
#include <QString>
#include <QStringList>

struct LibraryData;
struct LibraryField;

// What one library holds that another does not: what would be lost if the other were saved in its
// place. The unlink uses it to decide whether the library on this computer may be replaced by the
// one opened from Dropbox.
class LibraryDifferences
{
public:
    // Their domains that ours lacks, and those ours holds with other contents: a domain of theirs
    // is one of ours when it has its ID, or, stored without one (ours got a new ID when read), its
    // name; it is the same when every field of the record holds the same. Their groups that ours
    // lacks or names otherwise, their shortcuts (DNS servers, login kinds) that ours lacks, and the
    // settings kept in the library file that ours holds otherwise count too. The list's own state
    // (sort order, selected group, the sidebar shown) does not: it is no one's data. Each field of
    // the file counts as LibraryFields says.
    static LibraryDifferences of(const LibraryData& theirs, const LibraryData& ours);

    bool any() const;
    // "The library on this computer held …": what theirs held that ours does not, for the user.
    QString keptBecause() const;

private:
    void compareContents(const LibraryField& field, const LibraryData& theirs, const LibraryData& ours);
    void compareDomains(const QList<qvryDomain>& theirs, const QList<qvryDomain>& ours);

    QStringList m_lacking;   // domains
    QStringList m_differing; // domains
    QStringList m_groups;
    QStringList m_dns;
    QStringList m_logins;
    QStringList m_settings;
};
