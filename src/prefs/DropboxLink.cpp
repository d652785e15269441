#include "prefs/DropboxLink.h"

#include "platform/FileReader.h"
#include "platform/Paths.h"
#include "platform/PrivateFiles.h"
#include "platform/SafeFileWriter.h"
#include "store/LibraryFile.h"
#include "store/LibraryStore.h"
#include "store/LibraryWatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

// The library and its companion file are each at most as large as a library.
std::optional<QByteArray> contents(const QString& path)
{
    QByteArray bytes;
    if (FileReader::read(path, LibraryFile::MaxFileSize, &bytes) != FileReader::Result::Read)
        return std::nullopt;
    return bytes;
}

// Copies source to target (which must not exist yet) and reads both back; a copy that differs is removed.
bool copyChecked(const QString& source, const QString& target, QString* error)
{
    QString why;
    if (!PrivateFiles::copy(source, target, LibraryFile::MaxFileSize, &why)) {
        *error = QStringLiteral("%1 could not be copied to %2: %3.").arg(source, target, why);
        return false;
    }
    const std::optional<QByteArray> copied = contents(target);
    if (!copied || contents(source) != copied) {
        QFile::remove(target);
        *error = QStringLiteral("The copy of %1 in %2 does not match the original.").arg(source, target);
        return false;
    }
    return true;
}

bool writeMarker(QString* error)
{
    SafeFileWriter marker(Paths::dropboxMarkerFile());
    if (marker.writeAll("True\n"))
        return true;
    *error = QStringLiteral("The link file %1 could not be written: %2.").arg(Paths::dropboxMarkerFile(), marker.cause());
    return false;
}

QString markerNotRemoved()
{
    return QStringLiteral("The link file %1 could not be removed.").arg(Paths::dropboxMarkerFile());
}

DropboxLink::Result failed(const QString& error)
{
    return {DropboxLink::Outcome::Failed, error, {}};
}

} // namespace

QString DropboxLink::failureTitle()
{
    return QStringLiteral("The Dropbox Link Could Not Be Changed");
}

QString DropboxLink::keptTitle(bool unreadable)
{
    return unreadable ? QStringLiteral("The Unreadable File on This Computer Was Kept")
                      : QStringLiteral("The Library on This Computer Was Kept");
}

UnsavedChangesKeeper::Wording DropboxLink::localLibraryOpened()
{
    // Said of the Dropbox folder as it is now: there may be no library there at all, or bytes that
    // no read could take for one.
    QString why;
    const bool inDropbox = LibraryStore::fileHoldsALibrary(Paths::libraryFileIn(Paths::dropboxLibraryDir()), nullptr, &why);
    return {QStringLiteral("The Library on This Computer Was Opened"),
            QStringLiteral("No library was read from Dropbox in this run, so turning the link off opened the library "
                           "on this computer. What you changed since the start was kept in the file “%1”.")
                + (inDropbox ? QStringLiteral(" The library in Dropbox stays as it is.") : QString()),
            QStringLiteral("The library on this computer could not be read, so the library open here stays as it "
                           "is. A copy of what you changed since the start was kept in the file “%1”."),
            QString(),
            QStringLiteral("The Library on This Computer Could Not Be Read")};
}

UnsavedChangesKeeper::Wording DropboxLink::libraryReadFromItsNewPlace()
{
    return {QStringLiteral("The Library Was Read from Its New Place"),
            QStringLiteral("The Dropbox link was changed, and the library read from its new place. What you had not "
                           "saved was kept in the file “%1”."),
            QStringLiteral("The Dropbox link was changed, but the library could not be read from its new place, so "
                           "the library open here stays as it is. A copy of what you had not saved was kept in the "
                           "file “%1”."),
            QStringLiteral("The Dropbox link was changed, but what you had not saved could not be kept aside, so the "
                           "library was not read from its new place: the library open here stays as it is.\n\n%1"),
            QStringLiteral("The Library Could Not Be Read from Its New Place")};
}

QString DropboxLink::existingQuestion()
{
    return QStringLiteral("A Domain Library Is Already in Dropbox");
}

QString DropboxLink::existingExplanation(const QString& folder)
{
    return QStringLiteral("The folder \u201C%1\u201D already holds a domain library, perhaps from another computer. "
                          "Use that library from now on? The library on this computer stays as it is in the "
                          "preferences folder.")
        .arg(folder);
}

QString DropboxLink::useExistingCaption()
{
    return QStringLiteral("Use Dropbox Library");
}

QString DropboxLink::keepLocalCaption()
{
    return QStringLiteral("Keep This Library");
}

DropboxLink::Result DropboxLink::apply(bool linked, const Hooks& hooks)
{
    if (linked && !hooks.useDropbox())
        return link(hooks);
    if (!linked)
        return unlink(hooks);
    return {};
}

DropboxLink::Result DropboxLink::link(const Hooks& hooks)
{
    // The copy in the preferences folder is brought up to date first: it is what gets copied.
    QString error;
    const auto saved = [&hooks, &error] {
        return hooks.writePrefs(&error);
    };
    const auto notSaved = [&error] {
        return failed(QStringLiteral("The library could not be saved before linking. %1").arg(error));
    };
    if (!saved())
        return notSaved();

    const QString dropbox = QDir(Paths::homeDir()).filePath(QStringLiteral("Dropbox"));
    if (!QFileInfo(dropbox).isDir())
        return failed(QStringLiteral("There is no Dropbox folder in your home folder (%1). Install Dropbox, or make "
                                     "that folder, then link again. The library stays on this computer.")
                          .arg(dropbox));

    const QString folder = Paths::dropboxLibraryDir();
    const QString target = Paths::libraryFileIn(folder);
    if (QFileInfo::exists(target)) {
        // Only a library that can be read is offered: anything else there (bytes, a folder) is
        // neither used nor written over.
        QString why;
        if (!LibraryStore::fileHoldsALibrary(target, nullptr, &why))
            return failed(QStringLiteral("“%1” in the folder “%2” is no domain library that can be read: %3. Nothing "
                                         "was linked, and it was left as it is; the library stays on this computer. "
                                         "Move it away, then link again.")
                              .arg(QFileInfo(target).fileName(), folder, why));
        if (!hooks.askUseExisting || !hooks.askUseExisting(folder))
            return {Outcome::Declined, QString(), {}};
        // That library takes the place of this one, which is saved here once more first: with what
        // is still being typed in place, and anything changed while the question was up.
        if (hooks.endOpenEdits)
            hooks.endOpenEdits();
        if (!saved())
            return notSaved();
        if (!writeMarker(&error))
            return failed(error);
        hooks.setUseDropbox(true);
        hooks.readPrefs();
        return {Outcome::LinkedToExisting, QString(), {}};
    }

    if (!PrivateFiles::makeFolder(folder))
        return failed(QStringLiteral("The folder %1 could not be made.").arg(folder));
    if (!copyChecked(Paths::libraryFile(), target, &error))
        return failed(error);
    const QString companion = QDir(Paths::prefsDir()).filePath(CompanionFileName);
    const QString companionTarget = QDir(folder).filePath(CompanionFileName);
    bool companionCopied = false;
    if (QFileInfo::exists(companion) && !QFileInfo::exists(companionTarget)) {
        if (!copyChecked(companion, companionTarget, &error)) {
            QFile::remove(target);
            return failed(error);
        }
        companionCopied = true;
    }
    if (!writeMarker(&error)) {
        QFile::remove(target);
        if (companionCopied)
            QFile::remove(companionTarget);
        return failed(error);
    }
    hooks.setUseDropbox(true);
    // The copy holds the library as last saved here: the watcher must not take it for a change made
    // elsewhere. (One that holds anything else is read as another's.)
    LibraryWatcher::knowCopyAt(target);
    return {Outcome::Linked, QString(), {}};
}

DropboxLink::Result DropboxLink::unlink(const Hooks& hooks)
{
    const QString marker = Paths::dropboxMarkerFile();
    const auto removeMarker = [&marker] {
        return !QFileInfo::exists(marker) || QFile::remove(marker);
    };
    if (!hooks.useDropbox())
        return removeMarker() ? Result() : failed(markerNotRemoved());
    // The library saved here holds what is still being typed in place: the one read after it
    // takes the place of the editors.
    if (hooks.endOpenEdits)
        hooks.endOpenEdits();
    hooks.setUseDropbox(false);
    // The library in memory goes back to the preferences folder: everything made while linked stays.
    // The copy left there from before the link is the one this save is meant to replace, when the
    // library in memory came from a file at all and that copy holds nothing else; another library
    // there is kept beside it first. The marker goes only once the library is saved there: until
    // then it is still linked, and a failure leaves it so, as the message says.
    const LibraryWatcher::KnownFile linkedFile = LibraryWatcher::knownFile();
    KeptAside kept;
    QString error;
    bool replaced = false;
    bool saved = false;
    bool markerStays = false;
    // The save may read a library saved at home meanwhile first: what took the place of the one
    // kept there is told from what the save did, once it is done.
    const auto replacements = [&hooks] {
        return hooks.replacements ? hooks.replacements() : 0;
    };
    bool readAtHome = false;
    {
        const Paths::LibraryAtHome atHome;
        saved = !hooks.takeLocalFile || hooks.takeLocalFile(&kept, &error, &replaced);
        const quint64 beforeTheSave = replacements();
        saved = saved && hooks.writePrefs(&error);
        readAtHome = replacements() != beforeTheSave;
        markerStays = saved && !removeMarker();
    }
    if (saved && !markerStays) {
        hooks.readPrefs();
        if (!kept.told.isEmpty())
            kept.told += savedInItsPlace(readAtHome);
        return {Outcome::Unlinked, QString(), kept};
    }
    // Still linked: the watcher knows the library in Dropbox again, so nothing done here in the
    // preferences folder is taken for another computer's change.
    LibraryWatcher::knowAgain(linkedFile);
    QString markerError;
    const bool linked = QFileInfo::exists(marker) || writeMarker(&markerError);
    hooks.setUseDropbox(linked);
    // The library read here for the save is not the linked one: that one is open again (what was
    // changed since the start is in the side file the read wrote).
    if (replaced && linked)
        (hooks.readLinkedBack ? hooks.readLinkedBack : hooks.readPrefs)();
    return failed(unlinkFailed(markerStays, linked, error, markerError, kept, replaced && linked, readAtHome));
}

QString DropboxLink::savedInItsPlace(bool readAtHome)
{
    return readAtHome ? QStringLiteral(" A library saved there meanwhile was read first, and saved in its place: it "
                                       "is the one open now. The library from Dropbox stays in Dropbox.")
                      : QStringLiteral(" The library from Dropbox was then saved in its place.");
}

QString DropboxLink::unlinkFailed(bool markerStays,
                                  bool linked,
                                  const QString& error,
                                  const QString& markerError,
                                  const KeptAside& kept,
                                  bool linkedReadBack,
                                  bool readAtHome)
{
    QString text;
    if (markerStays)
        text = markerNotRemoved() + QStringLiteral(" The library stays in Dropbox; it was saved on this computer as well.");
    else if (linked)
        text = linkedLibraryUnsaved(error);
    else
        text = QStringLiteral("The library could not be saved on this computer, and it is no longer linked to "
                              "Dropbox either: it is saved in “%1” once that folder can be written again. %2 %3")
                   .arg(QDir::toNativeSeparators(Paths::prefsDir()), error, markerError);
    if (!kept.told.isEmpty())
        text += QLatin1Char(' ') + kept.told +
                (markerStays ? savedInItsPlace(readAtHome)
                             : QStringLiteral(" The library file on this computer was not changed."));
    if (linkedReadBack)
        text += QStringLiteral(" The library from Dropbox is open again.");
    return text;
}

QString DropboxLink::linkedLibraryUnsaved(const QString& error)
{
    // Nothing in Dropbox may hold the library either: its file gone, or one that cannot be read.
    const QString dropboxFile = Paths::libraryFileIn(Paths::dropboxLibraryDir());
    QString cause;
    if (LibraryStore::fileHoldsALibrary(dropboxFile, nullptr, &cause))
        return QStringLiteral("The library could not be saved on this computer, so it stays in Dropbox. %1").arg(error);
    const QString unreadable = QFileInfo::exists(dropboxFile) ? QStringLiteral("cannot be read (%1)").arg(cause)
                                                              : QStringLiteral("is not there");
    return QStringLiteral("The library could not be saved on this computer, and the library file in Dropbox “%1” %2: "
                          "the library is only open here, in memory, and stays linked to Dropbox. %3")
        .arg(QDir::toNativeSeparators(dropboxFile), unreadable, error);
}
