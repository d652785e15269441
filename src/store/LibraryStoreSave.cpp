// The library's save: over the file last read or written here only, reading another computer's
// save first, and the window file with it.
#include "store/LibraryStore.h"

#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/FileStamp.h"
#include "platform/PasswordHash.h"
#include "platform/Paths.h"
#include "platform/SafeFileWriter.h"
#include "store/DomainLibrary.h"
#include "store/Globals.h"
#include "store/LibraryFile.h"
#include "store/LibraryWatcher.h"
#include "store/LibraryWriter.h"
#include "store/UnsavedChangesKeeper.h"
#include "store/WindowFile.h"

#include <QDir>

#include <utility>

namespace {

QString joinErrors(const QString& a, const QString& b)
{
    return a.isEmpty() ? b : b.isEmpty() ? a : a + QLatin1Char('\n') + b;
}

} // namespace

bool LibraryStore::writePrefs(QString* error)
{
    return save(error, nullptr);
}

bool LibraryStore::readChangedFileFirst(QString* error)
{
    // A read may show a notice or the login window, and another save can arrive meanwhile: the
    // file is looked at again after each read, until it is the one read last.
    for (int read = 0;; ++read) {
        if (!hooks.readChangedFile)
            return true;
        const QString path = Paths::libraryFile();
        // Our own bytes back under other numbers are the file known: nothing to read.
        if (const FileStamp now = FileStamp::of(path);
            LibraryWatcher::knowOwnBytesBack(path, now) || !LibraryWatcher::needsReread(path, now))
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
                        .arg(QDir::toNativeSeparators(Paths::libraryFile()), changes));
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
