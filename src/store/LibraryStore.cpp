/*
 * Maps sort texts to list columns and menu items, picks the sidebar row, answers questions about
 * the library file and applies first-run settings. fileState, savingBlocked and keptReadOnly each
 * take a fresh look at the file through LibraryFileState. The two fileHolds questions go through
 * LibraryLook, which reuses a read it already made of the same file with the same key.
 * holdsUsersLibrary rests on m_firstRunOnly and m_firstRunChanged (both reset by replacedLibrary)
 * and on the library's changed flag.
 */
#include "store/LibraryStore.h"

#include "platform/Paths.h"
#include "store/DomainLibrary.h"
#include "store/Globals.h"
#include "store/LibraryFileRead.h"
#include "store/LibraryLook.h"
#include "store/UnsavedChangesKeeper.h"

#include <utility>

namespace {

// One sort order: its stored text, the domain list column it sorts by, and the name of its menu
// item.
struct SortRow
{
    const char* sortBy;
    int column;
    const char* menuItem;
};

constexpr SortRow SortTable[] = {
    {"Expiration", 5, "SortDomainsbyExpiration"},
    {"Domain", 0, "SortDomainsbyDomainName"},
    {"Registrar", 4, "SortDomainsbyRegistrar"},
    {"DNS", 9, "SortDomainsbyDNS"},
    {"Group", 10, "SortDomainsByGroup"},
};
// The column for any text the table lacks, the custom order included.
constexpr int CustomOrderColumn = 11;

// Matched without case: "domain" finds the row for column 0. Null for a text in no row.
const SortRow* sortRow(const QString& sortBy)
{
    for (const SortRow& row : SortTable)
        if (sortBy.compare(QLatin1StringView(row.sortBy), Qt::CaseInsensitive) == 0)
            return &row;
    return nullptr;
}

} // namespace

LibraryStore::LibraryStore(DomainLibrary& library)
    : m_library(library)
{
}

int LibraryStore::sortColumnFor(const QString& sortBy)
{
    const SortRow* row = sortRow(sortBy);
    // "Custom", or any unknown text, gives 11.
    return row ? row->column : CustomOrderColumn;
}

QString LibraryStore::sortMenuItemFor(const QString& sortBy)
{
    const SortRow* row = sortRow(sortBy);
    return row ? QString::fromLatin1(row->menuItem) : QString();
}

int LibraryStore::selectedSidebarRow(const DomainLibrary& library)
{
    // An empty selection means "Domain Library", even when a group lacks its ID.
    if (!library.showGroupSidebar || library.selectedGroup.isEmpty())
        return 0;
    // Stays 0 when no ID matches, so the selection falls back to "Domain Library".
    int row = 0;
    for (int i = 0; i < library.domainGroupIDs.size(); ++i)
        if (library.domainGroupIDs[i].compare(library.selectedGroup, Qt::CaseInsensitive) == 0)
            row = i + 1; // a later match wins
    return row;
}

void LibraryStore::setUserChanged(bool on)
{
    if (hooks.setUserChanged)
        hooks.setUserChanged(on);
}

LibraryFileState LibraryStore::fileState(const QString& path) const
{
    // An empty path means the library file. The state is judged against whose library is open and
    // against the bytes the unlink kept aside.
    return LibraryFileState::at(path.isEmpty() ? Paths::libraryFile() : path, holdsUsersLibrary(), m_keptAsideDigest);
}

QString LibraryStore::blockReason(const LibraryFileState& state) const
{
    // A conversion failure outranks whatever the file state would refuse.
    return m_conversionFailure.isEmpty() ? state.refusal() : m_conversionFailure;
}

bool LibraryStore::savingBlocked() const
{
    return !m_conversionFailure.isEmpty() || fileState().readOnly();
}

bool LibraryStore::keptReadOnly() const
{
    // A conversion failure blocks saving without counting as read-only. Each call stats the file
    // anew.
    return m_conversionFailure.isEmpty() && fileState().readOnly();
}

bool LibraryStore::holdsUsersLibrary() const
{
    // False only when all three hold: the first-run library, unchanged since it was put in memory,
    // and with no change flagged.
    return !(m_firstRunOnly && !m_firstRunChanged && !m_library.changed);
}

OnlyCopy LibraryStore::onlyCopy(NewerFile newer) const
{
    // The first-run library nobody changed holds nothing of anyone's.
    if (!holdsUsersLibrary())
        return OnlyCopy::No;
    const QString path = Paths::libraryFile();
    // Another one a read is about to take counts as the one it replaced: what this program last
    // read or wrote there, a library or not.
    if (newer == NewerFile::AsTheOneItReplaced) {
        if (!FileStamp::of(path).exists())
            return OnlyCopy::NoFile;
        // An empty digest means the last read or write here left a file that could not be read as
        // a library.
        return Globals::prefFileDigest.isEmpty() ? OnlyCopy::UnreadableFile : OnlyCopy::No;
    }
    return fileState(path).onlyCopy();
}

QString LibraryStore::sideFileHoldingTheLibrary() const
{
    const UnsavedChangesKeeper::SideFile& kept = UnsavedChangesKeeper::lastKept();
    // Three checks must all pass: the digest matches, the file's stamp is unchanged, and the
    // library still equals what was built. Building the library to compare comes last.
    if (!m_lastBuilt || kept.path.isEmpty() || kept.digest != m_lastBuilt->digest)
        return QString();
    if (FileStamp::of(kept.path) != kept.stamp)
        return QString();
    if (libraryToKeep() != m_lastBuilt->data)
        return QString();
    return kept.path;
}

bool LibraryStore::fileHoldsTheLibraryRead() const
{
    // Known only when the file there is the one the last read or write here left as a library.
    return LibraryLook::at(Paths::libraryFile()).kind == LibraryLook::Kind::Known;
}

bool LibraryStore::fileHoldsTheLibraryOpenHere() const
{
    // The library is built only if a library is found there to compare with.
    return LibraryLook::holds(Paths::libraryFile(), [this] { return libraryToKeep(); });
}

bool LibraryStore::fileHoldsALibrary(const QString& path, QByteArray* bytes, QString* why)
{
    // Bytes are kept only when the caller asks for them.
    LibraryFileRead read = LibraryFileRead::of(path, bytes ? LibraryFileRead::Bytes::Keep : LibraryFileRead::Bytes::Drop);
    if (bytes)
        *bytes = std::move(read.bytes);
    if (why)
        *why = read.why;
    return read.library.has_value();
}

void LibraryStore::replacedLibrary(bool firstRunOnly)
{
    // The change in count is what readReplacesLibrary sees. A save that left out a record belonged
    // to the library just replaced.
    ++m_replacements;
    m_savedWithoutRecord.reset();
    m_firstRunOnly = firstRunOnly;
    m_firstRunChanged = false;
}

void LibraryStore::applyFirstRunDefaults()
{
    applyFirstRunSettings();
    Globals::splitterOffset = 190;
    m_library.groupSplitterOffset = 150;
    // No window file holds these places yet: without one the next start falls back to others.
    m_library.changedLocal = true;
}

void LibraryStore::applyFirstRunSettings()
{
    Globals::iCalSync = false;
    Globals::checkForUpdate = true;
    Globals::autoGetWhoIs = true;
    Globals::timeOutWait = 12.0;
    Globals::alarmType = QStringLiteral("None");
    Globals::alarmDays = QStringLiteral("5");
    Globals::reLoginInterval = QStringLiteral("30 Minutes");
    // Adds only the missing logins, so applying this twice leaves no duplicates.
    addDefaultLogins();
    m_library.showGroupSidebar = true;
    Globals::autoScan = false;
    Globals::autoScanMinutes = 10;
    Globals::playSounds = true;
}

void LibraryStore::addDefaultLogins()
{
    // Once each: the defaults may be applied again in one run (a re-read finding no file).
    for (const QString& login : DefaultLogins)
        if (!Globals::logins.contains(login))
            Globals::logins.append(login);
}

QString LibraryStore::readStillRunning() const
{
    return QStringLiteral("it is still being read.");
}

QString LibraryStore::notSaved(const QString& why)
{
    return NotSavedHead + QStringLiteral(": ") + why;
}

QString LibraryStore::notSavedWhen(const QString& error, const QString& when)
{
    const QString head = NotSavedHead + QStringLiteral(": ");
    const QString told = NotSavedHead + QLatin1Char(' ') + when + QStringLiteral(": ");
    // With when "on closing", "The library was not saved: disk full" becomes "The library was not
    // saved on closing: disk full". A sentence without the head is appended whole.
    return error.startsWith(head) ? told + error.mid(head.size()) : told + error;
}

bool LibraryStore::useDropbox() const
{
    return m_library.useDropbox;
}

void LibraryStore::setUseDropbox(bool on)
{
    m_library.useDropbox = on;
}
