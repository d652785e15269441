/*
 * Takes one look at the library's place and combines it with what this program last read or wrote
 * there (Globals::prefFileStamp and prefFileDigest) into a LibraryFileState, whose onlyCopy and
 * refusal answer from that snapshot; fileOnDisk turns an OnlyCopy into the text shown.
 */
#include "store/LibraryFileState.h"

#include "store/Globals.h"
#include "store/LibraryWatcher.h"

#include <QDir>

LibraryFileState LibraryFileState::at(const QString& path, bool usersLibrary, const QByteArray& keptAsideDigest)
{
    LibraryFileState state;
    state.look = LibraryLook::at(path);
    state.lastFileALibrary = Globals::prefFileStamp.exists() && !Globals::prefFileDigest.isEmpty();
    // A known stamp with an empty digest marks bytes the last look could not read; lookedAtAlready
    // holds only while the file there still has that same stamp.
    state.lookedAtAlready = Globals::prefFileDigest.isEmpty() && Globals::prefFileStamp.isKnown()
                            && state.look.stamp == Globals::prefFileStamp;
    state.knownElsewhere = state.look.kind == LibraryLook::Kind::NoFile && state.lastFileALibrary
                           && LibraryWatcher::knownFileStandsBesides(path);
    state.usersLibrary = usersLibrary;
    state.keptAsideDigest = keptAsideDigest;
    return state;
}

OnlyCopy LibraryFileState::onlyCopy() const
{
    // The first-run library nobody changed holds nothing of anyone's.
    if (!usersLibrary || fileHoldsTheLibrary())
        return OnlyCopy::No;
    switch (look.kind) {
    case LibraryLook::Kind::Known:
        return OnlyCopy::No;
    // Reached only when lastFileALibrary is false, since fileHoldsTheLibrary returns No before
    // this otherwise.
    case LibraryLook::Kind::Library:
        return OnlyCopy::OtherLibrary;
    case LibraryLook::Kind::Unreadable:
        return OnlyCopy::UnreadableFile;
    case LibraryLook::Kind::NotAFile:
    case LibraryLook::Kind::NoFile:
        break;
    }
    return OnlyCopy::NoFile;
}

QString LibraryFileState::refusal() const
{
    if (!refusesSaves())
        return QString();
    return QStringLiteral("The library file “%1” could not be read: %2. It has been left as it is, and nothing will be "
                          "saved over it.")
        .arg(QDir::toNativeSeparators(look.path), look.why);
}

QString fileOnDisk(OnlyCopy onlyCopy)
{
    switch (onlyCopy) {
    case OnlyCopy::NoFile:
        return QStringLiteral("there is no library file on disk");
    case OnlyCopy::OtherLibrary:
        return QStringLiteral("the library file on disk holds another library, which was not read here");
    case OnlyCopy::UnreadableFile:
    // No falls through to the unreadable-file text.
    case OnlyCopy::No:
        break;
    }
    return QStringLiteral("the library file on disk cannot be read");
}
