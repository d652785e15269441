/*
 * Reads a library file whole once, records its digest and size before anything deciphers it, keeps
 * a copy of the bytes on request, and then deciphers them with the library key into library.
 */
#include "store/LibraryFileRead.h"

#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "store/LibraryFile.h"
#include "store/LibraryWatcher.h"

#include <utility>

LibraryFileRead LibraryFileRead::of(const QString& path, Bytes bytes)
{
    LibraryFileRead read;
    read.path = path;
    QByteArray contents;
    read.result = FileReader::read(path, LibraryFile::MaxFileSize, &contents, &read.why, &read.stamp);
    if (!read.read())
        return read;
    // Taken before the bytes are deciphered in place.
    read.digest = LibraryWatcher::digestOf(contents);
    read.size = contents.size();
    if (bytes == Bytes::Keep)
        read.bytes = contents;
    const BlowfishCipher cipher(AppConfig::libraryKey());
    // An unusable key leaves library empty, and why then holds the key's reason, not the file's.
    if (!cipher.isValid())
        read.why = AppConfig::unusableKeyReason();
    else
        read.library = LibraryFile::read(std::move(contents), cipher, &read.why);
    return read;
}
