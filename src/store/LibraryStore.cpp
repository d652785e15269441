#include "store/LibraryStore.h"

#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/Clock.h"
#include "platform/FileStamp.h"
#include "platform/LargeBuffer.h"
#include "platform/PasswordHash.h"
#include "platform/Paths.h"
#include "platform/PrivateFiles.h"
#include "store/DomainLibrary.h"
#include "store/Globals.h"
#include "store/LegacyConverter.h"
#include "store/LibraryData.h"
#include "store/LibraryFile.h"
#include "store/LibraryWatcher.h"
#include "store/LibraryWriter.h"
#include "store/ReLoginInterval.h"
#include "platform/SafeFileWriter.h"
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

void LibraryStore::allowSaving()
{
    m_savingBlocked = false;
    m_blockReason.clear();
    m_unreadableFile.clear();
}

void LibraryStore::takeLocalFile()
{
    if (!m_firstRunOnly) {
        LibraryWatcher::knowFile(FileStamp::of(Paths::libraryFile()));
        return;
    }
    // The file there stays unknown, so the save reads it before anything goes over it; what was
    // changed here since the start goes to the side file even when it was saved in the Dropbox
    // folder meanwhile, as the library read now no longer shows it.
    if (m_firstRunChanged)
        m_library.changed = true;
}

void LibraryStore::replacedLibrary(bool firstRunOnly)
{
    ++m_replacements;
    m_firstRunOnly = firstRunOnly;
    m_firstRunChanged = false;
}

QString LibraryStore::unreadableAsideName(const QString& path, const QDateTime& now)
{
    const QFileInfo info(path);
    const QString stem = info.completeBaseName() + QStringLiteral(" unreadable ")
                         + now.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString target = info.dir().filePath(stem + suffix);
    for (int n = 2; QFileInfo::exists(target); ++n)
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
            if (hooks.askDeleteOldData && hooks.askDeleteOldData())
                LegacyConverter::removeLegacyData();
        } else {
            // The older data stays; nothing is saved over it until the user decides.
            m_library.clearRecordsAndGroups();
            applyFirstRunDefaults();
            replacedLibrary(true);
            m_savingBlocked = true;
            m_unreadableFile.clear();
            LibraryWatcher::knowFile(FileStamp::absent());
            m_blockReason = QStringLiteral("Your data from an older version could not be converted. %1").arg(error);
            result.status = LoadStatus::Unreadable;
            result.error = m_blockReason;
            if (hooks.fillSidebar)
                hooks.fillSidebar(0);
            finish(false);
            return result;
        }
    }

    if (!QFileInfo::exists(result.path)) {
        // No library read: any file that turns up here later is read before a save goes over it.
        LibraryWatcher::knowFile(FileStamp::absent());
        result.stamp = FileStamp::absent();
        m_library.clearRecordsAndGroups();
        applyFirstRunDefaults();
        replacedLibrary(true);
        allowSaving();
        if (hooks.fillSidebar)
            hooks.fillSidebar(0);
        result.status = LoadStatus::FirstRun;
        finish(false);
        return result;
    }

    // Known even when the file turns out unreadable, so the watcher waits for another one. Taken
    // from the file opened, before its bytes are read: a file still being written is another then.
    QFile file(result.path);
    QString reason;
    std::optional<LibraryData> data;
    const bool opened = file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    result.stamp = opened ? FileStamp::ofDescriptor(file.handle()) : FileStamp();
    if (!result.stamp.isKnown())
        result.stamp = FileStamp::of(result.path);
    result.modified = result.stamp.exists() ? result.stamp.modified() : QFileInfo(result.path).lastModified();
    LibraryWatcher::knowFile(result.stamp);
    Globals::prefModDate = result.modified;

    if (!opened) {
        reason = file.errorString();
    } else {
        QByteArray bytes = LargeBuffer::readAll(file, &reason);
        file.close();
        const BlowfishCipher cipher(AppConfig::libraryKey());
        // Its contents are known too: the same bytes under other numbers are still this file.
        if (reason.isEmpty())
            LibraryWatcher::knowFile(result.stamp, bytes);
        if (!reason.isEmpty())
            ; // the read failed: reason says why
        else if (!cipher.isValid())
            reason = QStringLiteral("the library key in quillory.conf is not usable (it needs 8 to 56 characters)");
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
        m_savingBlocked = true;
        m_unreadableFile = result.path;
        m_blockReason = QStringLiteral("The library file “%1” could not be read: %2. It has been left as it is, and "
                                       "nothing will be saved over it.")
                            .arg(nativePath(result.path), reason);
        result.status = LoadStatus::Unreadable;
        result.error = m_blockReason;
        return result;
    }

    allowSaving();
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
                                ? QStringLiteral("Your changes were kept in a side file beside it.")
                                : QStringLiteral("Your changes stay open here; save again in a moment.");
    return QStringLiteral("The library was not saved: the file “%1” was changed again on another computer each "
                          "time it was read here. %2")
        .arg(nativePath(Paths::libraryFile()), changes);
}

bool LibraryStore::save(QString* error, bool* notRead)
{
    if (readInProgress()) {
        if (error)
            *error = QStringLiteral("The library was not saved: it is still being read.");
        return false;
    }
    const quint64 replacements = m_replacementsAtSave = m_replacements;
    if (saveOverKnownFile(error, notRead))
        return true;
    // What was to be saved is still unsaved: the autosave tries again, and a re-read of another
    // computer's save keeps it in a side file. A library that could not be read was never ours to
    // save over. One read in its place during this save holds nothing unsaved: what was is in a
    // side file already.
    if (!m_savingBlocked && m_replacements == replacements)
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
        // A file that could not be read and is gone since leaves nothing to keep from a save.
        if (m_savingBlocked && !m_unreadableFile.isEmpty() && !FileStamp::of(m_unreadableFile).exists())
            allowSaving();
        if (m_savingBlocked) {
            if (error)
                *error = m_blockReason;
            return false;
        }
        // The folder is decided once, so the temporary file and the library share it.
        const bool marker = Paths::dropboxMarkerExists();
        if (marker)
            m_library.useDropbox = true;
        const QString dir = marker ? Paths::dropboxLibraryDir() : Paths::prefsDir();
        // Before anything else of the save looks at the file there.
        if (!LibraryWriter::folderReady(dir, error))
            return false;
        if (!buildLibraryBytes(m_saveBuffer, error))
            return false;
        const QString target = Paths::libraryFileIn(dir);
        if (!keepPartlyReadFile(target, error))
            return false;
        // Only over the file last read or written here: one that came in since is read first.
        bool refused = false;
        if (LibraryWriter::write(target, m_saveBuffer, SafeFileWriter::Existing::Replace, error, &refused)) {
            // Saved in the preferences folder, the library is the file there from now on.
            if (!marker)
                m_firstRunOnly = false;
            m_firstRunChanged = m_firstRunChanged || m_library.changed;
            m_library.changed = false;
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
    if (QFileInfo::exists(m_partlyReadCopy))
        m_partlyReadCopy = unreadableAsideName(target, Clock::instance().now());
    QString why;
    if (!PrivateFiles::copy(target, m_partlyReadCopy, &why)) {
        if (error)
            *error = QStringLiteral("The library was not saved: the file “%1”, which could be read only in part, "
                                    "could not first be copied to “%2”: %3.")
                         .arg(nativePath(target), QFileInfo(m_partlyReadCopy).fileName(), why);
        return false;
    }
    m_partlyRead.clear();
    return true;
}

QByteArray LibraryStore::currentLibraryBytes(QString* error)
{
    QByteArray bytes;
    buildLibraryBytes(bytes, error);
    return bytes;
}

bool LibraryStore::buildLibraryBytes(QByteArray& bytes, QString* error)
{
    const BlowfishCipher cipher(AppConfig::libraryKey());
    if (!cipher.isValid()) {
        if (error)
            *error = QStringLiteral("The library was not saved: the library key in quillory.conf is not usable (it "
                                    "needs 8 to 56 characters).");
        return false;
    }
    Globals::restrictPassword = PasswordHash::upgraded(Globals::restrictPassword);
    LibraryFile::write(LibraryData::fromCurrent(m_library), cipher, bytes);
    return true;
}

bool LibraryStore::autosaveTick(QString* error, bool* windowFileOnly)
{
    if (readInProgress())
        return true; // the tick after the read saves what there is then
    // A changed library file that cannot be read yet (its notice is still open) waits for the next
    // tick, as a read in progress does.
    return saveBoth(m_library.changed, true, error, windowFileOnly);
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
