/*
 * Makes sure the library's folder can take a file, then writes the bytes through a SafeFileWriter
 * whose replace check asks LibraryWatcher::needsReread about whatever sits at the target. A
 * successful commit makes the written file the known one, so the watcher's next tick does not
 * report this program's own save.
 */
#include "store/LibraryWriter.h"

#include "platform/Paths.h"
#include "platform/PrivateFiles.h"
#include "store/LibraryStore.h"
#include "store/LibraryWatcher.h"

#include <QDir>
#include <QFileInfo>

bool LibraryWriter::folderReady(const QString& dir, QString* error)
{
    // A Dropbox folder made here would hold a library no other computer sees, and would keep the
    // real folder from being moved back.
    const bool dropbox = QDir::cleanPath(dir) == QDir::cleanPath(Paths::dropboxLibraryDir());
    // The Dropbox folder only has to exist already as a folder, while any other folder is made
    // when missing. True means the folder is there to write in.
    if (dropbox ? QFileInfo(dir).isDir() : PrivateFiles::makeFolder(dir))
        return true;
    if (error)
        *error = dropbox ? LibraryStore::notSaved(
                               QStringLiteral("the folder “%1” is missing (moved, renamed or not synced yet).")
                                   .arg(QDir::toNativeSeparators(dir)))
                         : QStringLiteral("The folder “%1” could not be created.").arg(QDir::toNativeSeparators(dir));
    return false;
}

bool LibraryWriter::write(
    const QString& target, QByteArrayView bytes, SafeFileWriter::Existing existing, QString* error, bool* refused)
{
    if (refused)
        *refused = false;
    const QString dir = QFileInfo(target).absolutePath();
    if (!folderReady(dir, error))
        return false;
    SafeFileWriter file(target, SafeFileWriter::Rights::OwnerOnly, existing, Paths::libraryTmpFileIn(dir));
    // The check gets the stamp of the file found at the target when replacing. A file needsReread
    // flags, such as another computer's save, is left in place, and replaceRefused reports that
    // below.
    file.setReplaceCheck([&target](const FileStamp& current) { return !LibraryWatcher::needsReread(target, current); });
    // Bytes are written only after a successful open. Either failure comes back from commit.
    if (file.open(error))
        file.write(bytes); // a failure here is told by the commit
    const bool written = file.commit(error);
    // Records the stamp and digest of what was written, so a later tick or save takes this file as
    // known.
    if (written)
        LibraryWatcher::knowFile(file.written(), bytes);
    if (refused)
        *refused = file.replaceRefused();
    return written;
}
