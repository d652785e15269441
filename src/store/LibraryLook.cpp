#include "store/LibraryLook.h"

#include "platform/AppConfig.h"
#include "platform/FileReader.h"
#include "platform/FileStamp.h"
#include "store/Globals.h"
#include "store/LibraryWatcher.h"

#include <optional>
#include <utility>

namespace {

// The last file looked into (read and deciphered), by the file it was and the key it was read
// with: the same file looked at again is not read again, and the read that follows a look takes the
// library the look deciphered. A file is another by its stamp (a file renamed into place, written
// again, even to the same size) or when the key changed.
struct LookedInto
{
    LibraryLook look;
    QByteArray key;
    LibraryFileRead read; // its library until a read takes it
};
LookedInto s_lastLookedInto;

// The stamp the library last read or saved here is known by when the file at path (now: as looked
// at) holds it: the known file, or those bytes back under other numbers. Nothing otherwise.
std::optional<FileStamp> knownLibrary(const QString& path, const FileStamp& now)
{
    const FileStamp& known = Globals::prefFileStamp;
    if (!known.isKnown())
        return std::nullopt;
    if (now == known)
        return Globals::prefFileDigest.isEmpty() ? std::nullopt : std::optional<FileStamp>(known);
    return LibraryWatcher::ownBytesUnderOtherNumbers(path, now);
}

// The file at path (now: as looked at) is the one looked into last, with the key there is now, and
// what was read of it is still at hand.
bool lookedIntoAlready(const QString& path, const FileStamp& now, const QByteArray& key)
{
    const LookedInto& last = s_lastLookedInto;
    return last.look.path == path && last.look.stamp == now && last.key == key
           && (last.look.kind != LibraryLook::Kind::Library || last.read.library);
}

// What a read found, as a look.
LibraryLook lookFrom(const LibraryFileRead& read, const FileStamp& seen)
{
    LibraryLook look;
    look.path = read.path;
    look.stamp = read.read() ? read.stamp : seen;
    look.why = read.why;
    switch (read.result) {
    case FileReader::Result::Missing:
        look.kind = LibraryLook::Kind::NoFile;
        return look;
    case FileReader::Result::NotRead:
        look.kind = read.why == FileReader::notRegularFile() ? LibraryLook::Kind::NotAFile : LibraryLook::Kind::Unreadable;
        return look;
    case FileReader::Result::Read:
        break;
    }
    look.kind = read.library ? LibraryLook::Kind::Library : LibraryLook::Kind::Unreadable;
    if (!read.library)
        look.digest = read.digest;
    return look;
}

// The file at path read (seen: as looked at before), and what it is.
LookedInto lookInto(const QString& path, const FileStamp& seen, const QByteArray& key)
{
    LibraryFileRead read = LibraryFileRead::of(path);
    LibraryLook look = lookFrom(read, seen);
    return {std::move(look), key, std::move(read)};
}

// Kept as the last file looked into when the file read whole is the one looked at: not one
// replaced between the look and the read.
void remember(LookedInto&& into, const FileStamp& seen)
{
    if (into.read.read() && into.look.stamp == seen)
        s_lastLookedInto = std::move(into);
}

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
    if (const std::optional<FileStamp> known = knownLibrary(path, look.stamp)) {
        look.stamp = *known;
        look.kind = Kind::Known;
        return look;
    }
    const QByteArray key = AppConfig::libraryKey();
    if (lookedIntoAlready(path, look.stamp, key))
        return s_lastLookedInto.look;
    const FileStamp seen = look.stamp;
    LookedInto into = lookInto(path, seen, key);
    look = into.look;
    remember(std::move(into), seen);
    return look;
}

LibraryFileRead LibraryLook::take(const QString& path)
{
    const FileStamp now = FileStamp::of(path);
    if (!lookedIntoAlready(path, now, AppConfig::libraryKey()) || !s_lastLookedInto.read.library)
        return LibraryFileRead::of(path);
    return std::exchange(s_lastLookedInto.read, LibraryFileRead());
}

bool LibraryLook::holds(const QString& path, const std::function<LibraryData()>& library)
{
    const FileStamp now = FileStamp::of(path);
    const QByteArray key = AppConfig::libraryKey();
    if (lookedIntoAlready(path, now, key))
        return s_lastLookedInto.read.library && *s_lastLookedInto.read.library == library();
    LookedInto into = lookInto(path, now, key);
    const bool holds = into.read.library && *into.read.library == library();
    remember(std::move(into), now);
    return holds;
}
