#pragma once

#include "platform/SafeFileWriter.h"

#include <QByteArrayView>
#include <QString>

// The one writer of the library file, for a save and for the conversion of older data alike: the
// bytes go through the library's temporary file beside the target, owner-only, with the folder
// locked against this program's other writers from the open to the rename, and replace only the
// file our last read or write left (LibraryWatcher::needsReread looks again just before). The file
// written is the known one from then on. A missing preferences folder is made; a missing Dropbox
// folder, or library folder in it, never is: the write fails with a sentence naming it.
namespace LibraryWriter {

// The folder the library goes in, ready for a write: the preferences folder is made (owner-only)
// when missing; the Dropbox folder and the library folder in it never are. False with a sentence
// in error.
[[nodiscard]] bool folderReady(const QString& dir, QString* error = nullptr);

// existing: Refuse writes only where no file is. False with a sentence in error; refused is set
// when another file had come into place, which is left as it is.
[[nodiscard]] bool write(const QString& target,
                         QByteArrayView bytes,
                         SafeFileWriter::Existing existing,
                         QString* error = nullptr,
                         bool* refused = nullptr);

} // namespace LibraryWriter
