#include "store/LibraryLook.h"

#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/FileReader.h"
#include "store/Globals.h"
#include "store/LibraryFile.h"
#include "store/LibraryWatcher.h"

#include <QByteArray>

namespace {

// The last file looked into (read and deciphered), by the file it was and the key it was read
// with: the same file looked at again is not read again. A file is another by its stamp (a file
// renamed into place, written again, even to the same size) or when the key changed.
struct LookedInto
{
    LibraryLook look;
    QByteArray key;
};
LookedInto s_lastLookedInto;

} // namespace

LibraryLook LibraryLook::at(const QString& path)
{
    LibraryLook look;
    look.path = path;
    look.stamp = FileStamp::of(path);
    switch (look.stamp.state) {
    case FileStamp::State::Unknown:
    case FileStamp::State::Absent:
        look.kind = Kind::NoFile;
        return look;
    case FileStamp::State::NotAFile:
        look.kind = Kind::NotAFile;
        look.why = FileReader::notRegularFile();
        return look;
    case FileStamp::State::Present:
        break;
    }
    // The file the last read or write here left as a library (or its bytes back under other numbers):
    // known by what was read of it then. One that could not be read then is read again, for why.
    if (Globals::prefFileStamp.isKnown() && !LibraryWatcher::needsReread(path, look.stamp)
        && !Globals::prefFileDigest.isEmpty()) {
        look.stamp = Globals::prefFileStamp;
        look.kind = Kind::Known;
        return look;
    }
    const QByteArray key = AppConfig::libraryKey();
    if (s_lastLookedInto.look.path == path && s_lastLookedInto.look.stamp == look.stamp && s_lastLookedInto.key == key)
        return s_lastLookedInto.look;
    const FileStamp seen = look.stamp;
    QByteArray bytes;
    switch (FileReader::read(path, LibraryFile::MaxFileSize, &bytes, &look.why, &look.stamp)) {
    case FileReader::Result::Missing:
        look.kind = Kind::NoFile;
        return look;
    case FileReader::Result::NotRead:
        look.kind = look.why == FileReader::notRegularFile() ? Kind::NotAFile : Kind::Unreadable;
        return look;
    case FileReader::Result::Read:
        break;
    }
    look.digest = LibraryWatcher::digestOf(bytes);
    const BlowfishCipher cipher(key);
    if (!cipher.isValid()) {
        look.kind = Kind::Unreadable;
        look.why = AppConfig::unusableKeyReason();
        return look;
    }
    if (LibraryFile::read(std::move(bytes), cipher, &look.why).has_value()) {
        look.kind = Kind::Library;
        look.digest.clear();
    } else {
        look.kind = Kind::Unreadable;
    }
    // Only a file read whole as it was seen: not one replaced between the look and the read.
    if (look.stamp == seen)
        s_lastLookedInto = {look, key};
    return look;
}
