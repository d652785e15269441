// The library's reading: the file, older data converted, or a new library's first-run values, put
// in memory with every stored setting.
#include "store/LibraryStore.h"

#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/Clock.h"
#include "platform/FileStamp.h"
#include "platform/PasswordHash.h"
#include "platform/Paths.h"
#include "store/DomainLibrary.h"
#include "store/Globals.h"
#include "store/LegacyConverter.h"
#include "store/LibraryFileRead.h"
#include "store/LibraryLook.h"
#include "store/LibraryWatcher.h"
#include "store/ReLoginInterval.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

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
        QString error;
        if (!LegacyConverter::convertData(result.path, BlowfishCipher(AppConfig::libraryKey()), &error))
            return conversionFailed(std::move(result), dir, error);
        result.converted = true;
    }
    if (!QFileInfo::exists(result.path))
        return startWithoutFile(std::move(result));
    return readFile(std::move(result));
}

LoadResult LibraryStore::conversionFailed(LoadResult result, const QString& dir, const QString& error)
{
    // The older data stays; nothing is saved over it until the user decides.
    m_library.clearRecordsAndGroups();
    applyFirstRunDefaults();
    replacedLibrary(true);
    LibraryWatcher::knowNoFile();
    m_conversionFailure = QStringLiteral("Your data from an older version could not be converted. %1").arg(error);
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

LoadResult LibraryStore::startWithoutFile(LoadResult result)
{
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

LoadResult LibraryStore::readFile(LoadResult result)
{
    // Known even when the file turns out unreadable, so the watcher waits for another one. Taken
    // from the file opened, before its bytes are read: a file still being written is another then.
    // A file a look deciphered just now is not read again.
    LibraryFileRead read = LibraryLook::take(result.path);
    result.stamp = read.stamp.isKnown() ? read.stamp : FileStamp::of(result.path);
    result.modified = result.stamp.exists() ? result.stamp.modified() : QFileInfo(result.path).lastModified();
    if (!read.library) {
        // Nothing was read into memory before (the start): the library kept read-only starts from
        // the settings a new library starts from, and is saved with them once that file is gone;
        // the window file's places stay. A later read that fails keeps the library in memory.
        if (m_replacements == 0) {
            applyFirstRunSettings();
            replacedLibrary(true);
        }
        return foundUnreadableFile(result, read.why);
    }
    // Its contents are known too: the same bytes under other numbers are still this file. Only
    // bytes read as a library are known: a file nobody could read is nobody's library.
    LibraryWatcher::knowFile(result.stamp, read.digest, read.size);
    Globals::prefModDate = result.modified;

    LibraryData& data = *read.library;
    m_conversionFailure.clear();
    result.status = LoadStatus::Loaded;
    result.version = data.version;
    if (!data.alertMailProblem.isEmpty())
        result.warning = keepBeforeTheFirstSave(result.path, data.alertMailProblem);
    const bool below30 = data.below30();
    apply(data);
    replacedLibrary(false);
    finish(below30);
    return result;
}

QString LibraryStore::keepBeforeTheFirstSave(const QString& path, const QString& problem)
{
    m_partlyRead = path;
    m_partlyReadCopy = unreadableAsideName(path, Clock::instance().now());
    return QStringLiteral("The library file “%1” was read, but %2. All domains and the other settings are loaded; the "
                          "alert mail settings are empty. Before the library is saved again, the file as it is now is "
                          "kept beside it as “%3”.")
        .arg(QDir::toNativeSeparators(path), problem, QFileInfo(m_partlyReadCopy).fileName());
}

LoadResult LibraryStore::foundUnreadableFile(LoadResult result, const QString& reason)
{
    // Known as a file that could not be read, so the watcher waits for another one; its contents
    // are nobody's library.
    LibraryWatcher::knowUnreadableFile(result.stamp);
    Globals::prefModDate = result.modified;
    result.error = QStringLiteral("The library file “%1” could not be read: %2. It has been left as it is, and "
                                  "nothing will be saved over it.")
                       .arg(QDir::toNativeSeparators(result.path), reason);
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
