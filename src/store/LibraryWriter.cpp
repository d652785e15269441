#include "store/LibraryWriter.h"

#include "platform/Paths.h"
#include "store/LibraryWatcher.h"

#include <QFileInfo>

bool LibraryWriter::write(
    const QString& target, QByteArrayView bytes, SafeFileWriter::Existing existing, QString* error, bool* refused)
{
    SafeFileWriter file(
        target, SafeFileWriter::Rights::OwnerOnly, existing, Paths::libraryTmpFileIn(QFileInfo(target).absolutePath()));
    file.setReplaceCheck([&target](const FileStamp& current) { return !LibraryWatcher::needsReread(target, current); });
    if (file.open(error))
        file.write(bytes); // a failure here is told by the commit
    const bool written = file.commit(error);
    if (written)
        LibraryWatcher::knowFile(file.written(), bytes);
    if (refused)
        *refused = file.replaceRefused();
    return written;
}
