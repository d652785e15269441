#include "store/LibraryStore.h"

#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/Clock.h"
#include "platform/FileReader.h"
#include "platform/FileStamp.h"
#include "platform/PasswordHash.h"
#include "platform/Paths.h"
#include "platform/PrivateFiles.h"
#include "platform/SafeFileWriter.h"
#include "store/DomainLibrary.h"
#include "store/Globals.h"
#include "store/LegacyConverter.h"
#include "store/LibraryData.h"
#include "store/LibraryDifferences.h"
#include "store/LibraryFile.h"
#include "store/LibraryLook.h"
#include "store/LibraryWatcher.h"
#include "store/LibraryWriter.h"
#include "store/ReLoginInterval.h"
#include "store/UnsavedChangesKeeper.h"
#include "store/WindowFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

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
constexpr int CustomOrderColumn = 11;

const SortRow* sortRow(const QString& sortBy)
{
    for (const SortRow& row : SortTable)
        if (sortBy.compare(QLatin1StringView(row.sortBy), Qt::CaseInsensitive) == 0)
            return &row;
    return nullptr;
}

QString joinErrors(const QString& a, const QString& b)
{
    return a.isEmpty() ? b : b.isEmpty() ? a : a + QLatin1Char('\n') + b;
}

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

LibraryStore::LibraryStore(DomainLibrary& library)
    : m_library(library)
{
}

int LibraryStore::sortColumnFor(const QString& sortBy)
{
    const SortRow* row = sortRow(sortBy);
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
    return LibraryFileState::at(path.isEmpty() ? Paths::libraryFile() : path, holdsUsersLibrary(), m_keptAsideDigest);
}

QString LibraryStore::blockReason(const LibraryFileState& state) const
{
    return m_conversionFailure.isEmpty() ? state.refusal() : m_conversionFailure;
}

bool LibraryStore::savingBlocked() const
{
    return !m_conversionFailure.isEmpty() || fileState().readOnly();
}

bool LibraryStore::keptReadOnly() const
{
    return m_conversionFailure.isEmpty() && fileState().readOnly();
}

bool LibraryStore::holdsUsersLibrary() const
{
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
        return Globals::prefFileDigest.isEmpty() ? OnlyCopy::UnreadableFile : OnlyCopy::No;
    }
    return fileState(path).onlyCopy();
}

QString LibraryStore::sideFileHoldingTheLibrary() const
{
    const UnsavedChangesKeeper::SideFile& kept = UnsavedChangesKeeper::lastKept();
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
    return LibraryLook::at(Paths::libraryFile()).kind == LibraryLook::Kind::Known;
}

bool LibraryStore::fileHoldsTheLibraryOpenHere() const
{
    QByteArray bytes;
    if (FileReader::read(Paths::libraryFile(), LibraryFile::MaxFileSize, &bytes) != FileReader::Result::Read)
        return false;
    const BlowfishCipher cipher(AppConfig::libraryKey());
    if (!cipher.isValid())
        return false;
    const std::optional<LibraryData> there = LibraryFile::read(std::move(bytes), cipher);
    return there && *there == libraryToKeep();
}

bool LibraryStore::fileHoldsALibrary(const QString& path, QByteArray* bytes, QString* why)
{
    if (FileReader::read(path, LibraryFile::MaxFileSize, bytes, why) != FileReader::Result::Read)
        return false;
    const BlowfishCipher cipher(AppConfig::libraryKey());
    if (!cipher.isValid()) {
        *why = AppConfig::unusableKeyReason();
        return false;
    }
    return LibraryFile::read(*bytes, cipher, why).has_value();
}

bool LibraryStore::takeLocalFile(KeptAside* kept, QString* error, bool* readFirst)
{
    if (readFirst)
        *readFirst = false;
    const QString local = Paths::libraryFileIn(Paths::prefsDir());
    // Something there that cannot be read at all (a folder, a named pipe, a file too large or closed
    // to this user) can neither be read in, nor kept aside, nor saved over: nothing goes there.
    const auto cannotBeRead = [&local, error](const QString& why) {
        if (error)
            *error = QStringLiteral("“%1” cannot be read (%2), so nothing is saved in its place. Move it away, then "
                                    "untick “Link to Dropbox” again.")
                         .arg(nativePath(local), why);
        return false;
    };
    // One look at what is there, read once: the decision and the copy kept aside come from it.
    QString reason;
    QByteArray bytes;
    FileStamp stamp;
    const FileReader::Result read = FileReader::read(local, LibraryFile::MaxFileSize, &bytes, &reason, &stamp);
    if (read == FileReader::Result::NotRead)
        return cannotBeRead(reason);
    const BlowfishCipher cipher(AppConfig::libraryKey());
    std::optional<LibraryData> there;
    if (read == FileReader::Result::Read && cipher.isValid())
        there = LibraryFile::read(bytes, cipher, &reason);
    if (m_firstRunOnly) {
        // A library there stays unknown, and is read before anything goes over it (older data not
        // converted yet is converted there); what was changed here since the start goes to a side
        // file even when it was saved in the Dropbox folder meanwhile, as the library read now no
        // longer shows it. With neither there, the library in memory is simply saved there. Bytes
        // that cannot be read as a library are no library to read: they are kept aside below, as
        // after any other start.
        if (m_firstRunChanged)
            m_library.changed = true;
        const bool present = read == FileReader::Result::Read;
        if (!present || there) {
            if (readFirst)
                *readFirst = present || LegacyConverter::hasLegacyData();
            return true;
        }
    }
    if (read == FileReader::Result::Missing) {
        // None there: nothing to keep.
        LibraryWatcher::knowNoFile();
        return true;
    }
    if (!cipher.isValid()) {
        // Nothing could be saved there either.
        if (error)
            *error = AppConfig::unusableKeySentence();
        return false;
    }
    const LibraryDifferences found =
        there ? LibraryDifferences::of(*there, LibraryData::fromCurrent(m_library)) : LibraryDifferences();
    if (!there || found.any()) {
        // Not ours to replace: kept as it is, under a name no file has yet, before ours goes there.
        const QString copy = there ? asideName(local, QStringLiteral("kept"), Clock::instance().now())
                                   : unreadableAsideName(local, Clock::instance().now());
        SafeFileWriter writer(copy, SafeFileWriter::Rights::OwnerOnly, SafeFileWriter::Existing::Refuse);
        QString why;
        if (!writer.writeAll(bytes, &why)) {
            if (error)
                *error = QStringLiteral("The library file “%1” already there could not first be kept as “%2”: %3")
                             .arg(nativePath(local), QFileInfo(copy).fileName(), why);
            return false;
        }
        if (kept)
            *kept = {(there ? found.keptBecause()
                            : QStringLiteral("The library file on this computer could not be read: %1.").arg(reason))
                         + QStringLiteral(" A copy of it is kept as “%1” in “%2”.")
                               .arg(QFileInfo(copy).fileName(), nativePath(QFileInfo(copy).absolutePath())),
                     !there};
    }
    // The save goes over it now: the library there is known, bytes that could not be read only as
    // those kept aside.
    if (there) {
        LibraryWatcher::knowFile(stamp, bytes);
    } else {
        m_keptAsideDigest = LibraryWatcher::digestOf(bytes);
        LibraryWatcher::knowUnreadableFile(stamp);
    }
    return true;
}

void LibraryStore::replacedLibrary(bool firstRunOnly)
{
    ++m_replacements;
    m_savedWithoutRecord.reset();
    m_firstRunOnly = firstRunOnly;
    m_firstRunChanged = false;
}

QString LibraryStore::unreadableAsideName(const QString& path, const QDateTime& now)
{
    return asideName(path, QStringLiteral("unreadable"), now);
}

QString LibraryStore::asideName(const QString& path, const QString& why, const QDateTime& now)
{
    const QFileInfo info(path);
    const QString stem = info.completeBaseName() + QLatin1Char(' ') + why + QLatin1Char(' ')
                         + now.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString target = info.dir().filePath(stem + suffix);
    for (int n = 2; PrivateFiles::nameTaken(target); ++n)
        target = info.dir().filePath(QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix));
    return target;
}

bool LibraryStore::setAside(const QString& path, const QString& target, QString* error)
{
    QFile file(path);
    if (!QFileInfo::exists(target) && file.rename(target)) // QFile::rename never replaces a file
        return true;
    if (error)
        *error = QStringLiteral("The library file “%1” could not be renamed to “%2”: %3.")
                     .arg(nativePath(path), QFileInfo(target).fileName(),
                          QFileInfo::exists(target) ? QStringLiteral("that name is taken") : file.errorString());
    return false;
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

LoadResult LibraryStore::readPrefs()
{
    const LoadResult result = readHeld();
    // Once the library made from older data is read, and the read is over.
    if (result.converted && result.status == LoadStatus::Loaded && hooks.offerToDeleteOldData)
        hooks.offerToDeleteOldData();
    return result;
}

LoadResult LibraryStore::readHeld()
{
    const ReadHold reading(*this);
    LoadResult result;
    m_partlyRead.clear();
    m_library.useDropbox = Paths::dropboxMarkerExists();
    const QString dir = m_library.useDropbox ? Paths::dropboxLibraryDir() : Paths::prefsDir();
    result.path = Paths::libraryFileIn(dir);

    if (!QFileInfo::exists(result.path) && LegacyConverter::hasLegacyData()) {
        // Converted into the folder the library is looked for in, so it is read right away.
        const BlowfishCipher cipher(AppConfig::libraryKey());
        QString error;
        if (LegacyConverter::convertData(result.path, cipher, &error)) {
            result.converted = true;
        } else {
            // The older data stays; nothing is saved over it until the user decides.
            m_library.clearRecordsAndGroups();
            applyFirstRunDefaults();
            replacedLibrary(true);
            LibraryWatcher::knowNoFile();
            m_conversionFailure =
                QStringLiteral("Your data from an older version could not be converted. %1").arg(error);
            // Linked to a Dropbox folder that is not there: the way out is the library on this computer.
            if (m_library.useDropbox && !QFileInfo(dir).isDir())
                m_conversionFailure += QStringLiteral(
                    " It is converted there once that folder is back and Quillory starts again, or at once into "
                    "the preferences folder on this computer when you untick “Link to Dropbox” in Preferences.");
            result.status = LoadStatus::Unreadable;
            result.error = m_conversionFailure;
            if (hooks.fillSidebar)
                hooks.fillSidebar(0);
            finish(false);
            return result;
        }
    }

    if (!QFileInfo::exists(result.path)) {
        // No library read: any file that turns up here later is read before a save goes over it.
        LibraryWatcher::knowNoFile();
        result.stamp = FileStamp::absent();
        m_library.clearRecordsAndGroups();
        applyFirstRunDefaults();
        replacedLibrary(true);
        // As at a first start: nothing of anyone's is unsaved in it (what was is in a side file).
        m_library.changed = false;
        m_conversionFailure.clear();
        if (hooks.fillSidebar)
            hooks.fillSidebar(0);
        result.status = LoadStatus::FirstRun;
        finish(false);
        return result;
    }

    // Known even when the file turns out unreadable, so the watcher waits for another one. Taken
    // from the file opened, before its bytes are read: a file still being written is another then.
    QString reason;
    std::optional<LibraryData> data;
    QByteArray bytes;
    const bool read = FileReader::read(result.path, LibraryFile::MaxFileSize, &bytes, &reason, &result.stamp)
                      == FileReader::Result::Read;
    if (!result.stamp.isKnown())
        result.stamp = FileStamp::of(result.path);
    result.modified = result.stamp.exists() ? result.stamp.modified() : QFileInfo(result.path).lastModified();

    // Taken before the bytes are deciphered in place.
    const QByteArray digest = read ? LibraryWatcher::digestOf(bytes) : QByteArray();
    const qint64 size = bytes.size();
    if (read) {
        const BlowfishCipher cipher(AppConfig::libraryKey());
        if (!cipher.isValid())
            reason = AppConfig::unusableKeyReason();
        else
            data = LibraryFile::read(std::move(bytes), cipher, &reason);
    }
    if (!data) {
        // Nothing was read into memory before (the start): the library kept read-only starts from
        // the settings a new library starts from, and is saved with them once that file is gone;
        // the window file's places stay. A later read that fails keeps the library in memory.
        if (m_replacements == 0) {
            applyFirstRunSettings();
            replacedLibrary(true);
        }
        return foundUnreadableFile(result, reason);
    }
    // Its contents are known too: the same bytes under other numbers are still this file. Only
    // bytes read as a library are known: a file nobody could read is nobody's library.
    LibraryWatcher::knowFile(result.stamp, digest, size);
    Globals::prefModDate = result.modified;

    m_conversionFailure.clear();
    result.status = LoadStatus::Loaded;
    result.version = data->version;
    if (!data->alertMailProblem.isEmpty()) {
        m_partlyRead = result.path;
        m_partlyReadCopy = unreadableAsideName(result.path, Clock::instance().now());
        result.warning = QStringLiteral("The library file “%1” was read, but %2. All domains and the other settings "
                                        "are loaded; the alert mail settings are empty. Before the library is "
                                        "saved again, the file as it is now is kept beside it as “%3”.")
                             .arg(nativePath(result.path), data->alertMailProblem,
                                  QFileInfo(m_partlyReadCopy).fileName());
    }
    const bool below30 = data->below30();
    apply(*data);
    replacedLibrary(false);
    finish(below30);
    return result;
}

LoadResult LibraryStore::foundUnreadableFile(LoadResult result, const QString& reason)
{
    // Known as a file that could not be read, so the watcher waits for another one; its contents
    // are nobody's library.
    LibraryWatcher::knowUnreadableFile(result.stamp);
    Globals::prefModDate = result.modified;
    result.error = QStringLiteral("The library file “%1” could not be read: %2. It has been left as it is, and "
                                  "nothing will be saved over it.")
                       .arg(nativePath(result.path), reason);
    result.status = LoadStatus::Unreadable;
    return result;
}

LoadResult LibraryStore::takeUnreadable(const LibraryLook& look)
{
    LoadResult result;
    result.path = look.path;
    result.stamp = look.stamp;
    result.modified = look.stamp.exists() ? look.stamp.modified() : QFileInfo(look.path).lastModified();
    return foundUnreadableFile(result, look.why);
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

void LibraryStore::apply(LibraryData& d)
{
    DomainLibrary& lib = m_library;
    lib.clearRecordsAndGroups();

    Globals::checkForUpdate = d.checkForUpdate;
    Globals::autoGetWhoIs = d.autoGetWhoIs;
    Globals::timeOutWait = d.timeOutWait;
    Globals::iCalSync = d.iCalSync;
    Globals::theCalendar = d.theCalendar;
    Globals::alarmType = d.alarmType;
    Globals::alarmDays = d.alarmDays;
    Globals::alarmSound = d.alarmSound;
    Globals::alarmEmail = d.alarmEmail;
    Globals::restrictAccess = d.restrictAccess;
    // An older file holds the password itself: keep it hashed from now on (stored at the next save).
    Globals::restrictPassword = PasswordHash::upgraded(d.restrictPassword);

    if (d.hasFullLayout()) {
        Globals::DNS = d.DNS;
        Globals::requireReLogin = d.requireReLogin;
        Globals::reLoginInterval = d.reLoginInterval;
        if (Globals::requireReLogin && Globals::restrictAccess && hooks.armReLoginTimer)
            if (const auto period = ReLoginInterval::periodMs(Globals::reLoginInterval))
                hooks.armReLoginTimer(*period);
        lib.sortBy = d.sortBy;
        Globals::logins = d.logins;
        for (qsizetype i = 0; i < d.groupNames.size(); ++i)
            lib.appendGroup(d.groupNames[i], d.groupIDs.value(i));
        lib.showGroupSidebar = d.showGroupSidebar;
        lib.selectedGroup = d.selectedGroup;
        if (d.below21()) {
            lib.showGroupSidebar = true;
            lib.groupSplitterOffset = 129;
        }
    } else {
        // Files of the older layout have no login list.
        addDefaultLogins();
    }

    Globals::playSounds = d.playSounds;
    Globals::autoScan = d.autoScan;
    Globals::autoScanMinutes = d.autoScanMinutes;
    Globals::autoScanText = d.autoScanText;
    Globals::autoScanTextNumber = d.autoScanTextNumber;
    Globals::autoScanTextCarrier = d.autoScanTextCarrier;
    Globals::autoScanEmail = d.autoScanEmail;
    Globals::autoScanEmailAddress = d.autoScanEmailAddress;
    const auto mail = [&d](int i) { return i < d.alertMail.size() ? d.alertMail[i] : QString(); };
    Globals::alertMailHost = mail(0);
    Globals::alertMailPort = mail(1).toLongLong() > 0 ? mail(1).toLongLong() : 465;
    Globals::alertMailStartTls = mail(2) == QLatin1String("starttls");
    Globals::alertMailUser = mail(3);
    Globals::alertMailPassword = mail(4);
    Globals::alertMailSender = mail(5);

    lib.myDomains = std::move(d.domains);
    if (lib.myDomains.isEmpty())
        lib.myDomains.append(qvryDomain{});
    lib.totalDomains = lib.count();
    // Stored IDs first, so a new ID never repeats one that a later record carries.
    lib.reserveUsedIDs(lib.myDomains.size());
    for (qsizetype i = 1; i < lib.myDomains.size(); ++i)
        if (!lib.myDomains[i].id.isEmpty())
            lib.noteUsedID(lib.myDomains[i].id);
    for (qsizetype i = 1; i < lib.myDomains.size(); ++i)
        if (lib.myDomains[i].id.isEmpty())
            lib.myDomains[i].id = lib.generateDomainID();
    lib.recountGroups();

    // The library in memory is the file's now: nothing of it is unsaved (what was is in a side file).
    lib.changed = false;
    if (hooks.applySortOrder)
        hooks.applySortOrder(sortColumnFor(lib.sortBy), sortMenuItemFor(lib.sortBy));
    setUserChanged(false);
    if (hooks.fillSidebar)
        hooks.fillSidebar(selectedSidebarRow(lib));
}

void LibraryStore::finish(bool before30)
{
    if (Globals::restrictAccess && hooks.lockWindow)
        hooks.lockWindow();
    if (before30) {
        Globals::playSounds = true;
        Globals::autoScanMinutes = 10;
    }
    setUserChanged(true);
    if (hooks.setupScanner)
        hooks.setupScanner();
}

bool LibraryStore::writePrefs(QString* error)
{
    return save(error, nullptr);
}

bool LibraryStore::readChangedFileFirst(QString* error)
{
    // A read may show a notice or the login window, and another save can arrive meanwhile: the
    // file is looked at again after each read, until it is the one read last.
    for (int read = 0;; ++read) {
        const QString path = Paths::libraryFile();
        if (!hooks.readChangedFile || !LibraryWatcher::needsReread(path, FileStamp::of(path)))
            return true;
        if (read == ReadsBeforeASave) {
            if (error)
                *error = keptChangingMessage();
            return false;
        }
        if (!hooks.readChangedFile(error))
            return false;
    }
}

QString LibraryStore::keptChangingMessage() const
{
    // Once a read took the library's place during this save, what was unsaved is in the side file
    // that read wrote, and what is open is the other computer's library.
    const QString changes = m_replacements != m_replacementsAtSave
                                ? QStringLiteral(" Your changes were kept in a side file beside it.")
                                : changesStayOpen(QStringLiteral(" Your changes stay open here; save again in a moment."));
    return notSaved(QStringLiteral("the file “%1” was changed again on another computer each time it was read here.%2")
                        .arg(nativePath(Paths::libraryFile()), changes));
}

QString LibraryStore::changesStayOpen(const QString& sentence) const
{
    return m_programEnding ? QString() : sentence;
}

bool LibraryStore::save(QString* error, bool* notRead)
{
    if (readInProgress()) {
        if (error)
            *error = notSaved(readStillRunning());
        return false;
    }
    const quint64 replacements = m_replacementsAtSave = m_replacements;
    const bool changedBefore = m_library.changed;
    bool stoppedAtAChange = false;
    if (saveOverKnownFile(error, &stoppedAtAChange)) {
        if (hooks.librarySaved)
            hooks.librarySaved();
        return true;
    }
    if (notRead)
        *notRead = stoppedAtAChange;
    // What was to be saved is still unsaved: the autosave tries again, and a re-read of another
    // computer's save keeps it in a side file. A library that could not be read was never ours to
    // save over. One read in its place during this save holds nothing unsaved: what was is in a
    // side file already. A save that stopped at another computer's save it could not read yet left
    // nothing unsaved that was not so before, nor did one of the first-run library nobody changed.
    if (!savingBlocked() && m_replacements == replacements && (changedBefore || (!stoppedAtAChange && holdsUsersLibrary())))
        m_library.changed = true;
    return false;
}

bool LibraryStore::saveOverKnownFile(QString* error, bool* notRead)
{
    for (int attempt = 0; attempt < ReadsBeforeASave; ++attempt) {
        // Another computer's save that arrived since our last read or write is read before ours
        // replaces it (the watcher looks only every few seconds).
        if (!readChangedFileFirst(error)) {
            if (notRead)
                *notRead = true;
            return false;
        }
        // The folder is decided once, so the temporary file and the library share it.
        const bool marker = Paths::dropboxMarkerExists();
        const QString dir = marker ? Paths::dropboxLibraryDir() : Paths::prefsDir();
        const QString target = Paths::libraryFileIn(dir);
        // Never over what cannot be read (a file, a folder, a named pipe), whoever put it there; a
        // file gone leaves nothing to keep.
        if (const QString blocked = blockReason(fileState(target)); !blocked.isEmpty()) {
            if (error)
                *error = blocked;
            return false;
        }
        if (marker)
            m_library.useDropbox = true;
        // Before anything else of the save looks at the file there.
        if (!LibraryWriter::folderReady(dir, error))
            return false;

        SavedLibrary saved;
        if (!buildLibraryBytes(m_saveBuffer, error, &saved))
            return false;
        if (!keepPartlyReadFile(target, error))
            return false;
        // Only over the file last read or written here: one that came in since is read first.
        bool refused = false;
        if (LibraryWriter::write(target, m_saveBuffer, SafeFileWriter::Existing::Replace, error, &refused)) {
            // Saved in the preferences folder, the library is the file there from now on.
            if (!marker)
                m_firstRunOnly = false;
            m_firstRunChanged = m_firstRunChanged || m_library.changed;
            // A new record still being named is not in the file yet: the library stays unsaved.
            m_library.changed = !saved.leftOut.isEmpty();
            if (m_library.changed)
                m_savedWithoutRecord = std::move(saved);
            else
                m_savedWithoutRecord.reset();
            return true;
        }
        if (!refused)
            return false;
    }
    if (error)
        *error = keptChangingMessage();
    return false;
}

bool LibraryStore::keepPartlyReadFile(const QString& target, QString* error)
{
    if (m_partlyRead.isEmpty() || target != m_partlyRead)
        return true; // this save replaces another file
    if (!QFileInfo::exists(target)) {
        m_partlyRead.clear();
        return true;
    }
    if (PrivateFiles::nameTaken(m_partlyReadCopy))
        m_partlyReadCopy = unreadableAsideName(target, Clock::instance().now());
    QString why;
    if (!PrivateFiles::copy(target, m_partlyReadCopy, LibraryFile::MaxFileSize, &why)) {
        if (error)
            *error = notSaved(QStringLiteral("the file “%1”, which could be read only in part, could not first be "
                                             "copied to “%2”: %3.")
                                  .arg(nativePath(target), QFileInfo(m_partlyReadCopy).fileName(), why));
        return false;
    }
    m_partlyRead.clear();
    return true;
}

LibraryData LibraryStore::libraryToKeep() const
{
    LibraryData data = LibraryData::fromCurrent(m_library);
    if (hooks.openEditsInto)
        hooks.openEditsInto(data);
    return data;
}

QByteArray LibraryStore::currentLibraryBytes(QString* error)
{
    // What is kept aside is taken as the library is replaced or the program ends: a name still
    // being typed goes with it, though no save writes it before it is ended.
    QByteArray bytes;
    if (!readyToEncipher(error))
        return bytes;
    LibraryData data = libraryToKeep();
    LibraryFile::write(data, BlowfishCipher(AppConfig::libraryKey()), bytes);
    m_lastBuilt = BuiltLibrary{UnsavedChangesKeeper::digestOf(bytes), std::move(data)};
    return bytes;
}

QString LibraryStore::recordBeingNamed() const
{
    return hooks.recordBeingNamed ? hooks.recordBeingNamed() : QString();
}

LibraryData LibraryStore::libraryToSave(const QString& naming) const
{
    LibraryData data = LibraryData::fromCurrent(m_library);
    // A new record whose first name is still being typed holds the placeholder name, and in its
    // server the name half typed: no one's record yet, it goes nowhere before its name is ended.
    if (!naming.isEmpty())
        data.domains.removeIf([&naming](const qvryDomain& d) { return d.id == naming; });
    return data;
}

bool LibraryStore::readyToEncipher(QString* error)
{
    if (!BlowfishCipher::usableKey(AppConfig::libraryKey())) {
        if (error)
            *error = notSaved(
                AppConfig::unusableKeyReason() + QLatin1Char('.'));
        return false;
    }
    Globals::restrictPassword = PasswordHash::upgraded(Globals::restrictPassword);
    return true;
}

bool LibraryStore::buildLibraryBytes(QByteArray& bytes, QString* error, SavedLibrary* saved)
{
    if (!readyToEncipher(error))
        return false;
    const QString naming = recordBeingNamed();
    LibraryData data = libraryToSave(naming);
    LibraryFile::write(data, BlowfishCipher(AppConfig::libraryKey()), bytes);
    if (saved) {
        saved->leftOut = data.domains.size() != m_library.myDomains.size() ? naming : QString();
        saved->data = std::move(data);
    }
    return true;
}

bool LibraryStore::onlyRecordBeingNamedUnsaved() const
{
    if (!m_savedWithoutRecord)
        return false;
    const QString naming = recordBeingNamed();
    return naming == m_savedWithoutRecord->leftOut && libraryToSave(naming) == m_savedWithoutRecord->data;
}

bool LibraryStore::autosaveTick(QString* error, bool* windowFileOnly)
{
    if (readInProgress())
        return true; // the tick after the read saves what there is then
    // A changed library file that cannot be read yet (its notice is still open) waits for the next
    // tick, as a read in progress does. While a new record is being named the library is saved
    // without it; a tick that finds nothing else changed since writes nothing, so that the same
    // library does not travel to every other computer at each tick.
    // Kept read-only over a file that could not be read, the library is kept in a side file
    // instead (the window's autosave), and only the window file is written.
    return saveBoth(m_library.changed && !onlyRecordBeingNamedUnsaved() && !keptReadOnly(), true, error,
                    windowFileOnly);
}

bool LibraryStore::saveCommand(QString* error, bool* windowFileOnly)
{
    return saveBoth(true, false, error, windowFileOnly);
}

bool LibraryStore::saveBoth(bool library, bool waitForUnread, QString* error, bool* windowFileOnly)
{
    QString libraryError, windowError;
    bool notRead = false;
    bool librarySaved = !library || save(&libraryError, &notRead);
    if (!librarySaved && notRead && waitForUnread) {
        librarySaved = true;
        libraryError.clear();
    }
    const bool windowSaved = !m_library.changedLocal || WindowFile::writeLocalPrefs(m_library, &windowError);
    if (error)
        *error = joinErrors(libraryError, windowError);
    if (windowFileOnly)
        *windowFileOnly = librarySaved && !windowSaved;
    return librarySaved && windowSaved;
}
