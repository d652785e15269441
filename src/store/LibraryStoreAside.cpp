// What is kept beside the library file before something goes over it: the file on this computer
// the unlink replaces, a file read only in part, and the names such copies get.
#include "store/LibraryStore.h"

#include "platform/AppConfig.h"
#include "platform/BlowfishCipher.h"
#include "platform/Clock.h"
#include "platform/FileReader.h"
#include "platform/Paths.h"
#include "platform/PrivateFiles.h"
#include "platform/SafeFileWriter.h"
#include "store/DomainLibrary.h"
#include "store/LegacyConverter.h"
#include "store/LibraryData.h"
#include "store/LibraryDifferences.h"
#include "store/LibraryFile.h"
#include "store/LibraryFileRead.h"
#include "store/LibraryWatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool LibraryStore::takeLocalFile(KeptAside* kept, QString* error, bool* readFirst)
{
    if (readFirst)
        *readFirst = false;
    const QString local = Paths::libraryFileIn(Paths::prefsDir());
    // One look at what is there, read once: the decision and the copy kept aside come from it.
    const LibraryFileRead there = LibraryFileRead::of(local, LibraryFileRead::Bytes::Keep);
    if (there.result == FileReader::Result::NotRead) {
        // Something there that cannot be read at all (a folder, a named pipe, a file too large or
        // closed to this user) can neither be read in, nor kept aside, nor saved over: nothing goes there.
        if (error)
            *error = QStringLiteral("“%1” cannot be read (%2), so nothing is saved in its place. Move it away, then "
                                    "untick “Link to Dropbox” again.")
                         .arg(QDir::toNativeSeparators(local), there.why);
        return false;
    }
    if (m_firstRunOnly && readBeforeTheSave(there, readFirst))
        return true;
    if (there.result == FileReader::Result::Missing) {
        // None there: nothing to keep.
        LibraryWatcher::knowNoFile();
        return true;
    }
    if (!BlowfishCipher::usableKey(AppConfig::libraryKey())) {
        // Nothing could be saved there either.
        if (error)
            *error = AppConfig::unusableKeySentence();
        return false;
    }
    if (!keepAsideUnlessHeld(there, kept, error))
        return false;
    // The save goes over it now: the library there is known, bytes that could not be read only as
    // those kept aside.
    if (there.library) {
        LibraryWatcher::knowFile(there.stamp, there.digest, there.size);
    } else {
        m_keptAsideDigest = there.digest;
        LibraryWatcher::knowUnreadableFile(there.stamp);
    }
    return true;
}

bool LibraryStore::readBeforeTheSave(const LibraryFileRead& there, bool* readFirst)
{
    // A library there stays unknown, and is read before anything goes over it (older data not
    // converted yet is converted there); what was changed here since the start goes to a side
    // file even when it was saved in the Dropbox folder meanwhile, as the library read now no
    // longer shows it. With neither there, the library in memory is simply saved there. Bytes
    // that cannot be read as a library are no library to read: they are kept aside, as after any
    // other start.
    if (m_firstRunChanged)
        m_library.changed = true;
    if (there.read() && !there.library)
        return false;
    if (readFirst)
        *readFirst = there.read() || LegacyConverter::hasLegacyData();
    return true;
}

bool LibraryStore::keepAsideUnlessHeld(const LibraryFileRead& there, KeptAside* kept, QString* error)
{
    const LibraryDifferences found =
        there.library ? LibraryDifferences::of(*there.library, LibraryData::fromCurrent(m_library)) : LibraryDifferences();
    if (there.library && !found.any())
        return true;
    // Not ours to replace: kept as it is, under a name no file has yet, before ours goes there.
    const QString copy = there.library ? asideName(there.path, QStringLiteral("kept"), Clock::instance().now())
                                       : unreadableAsideName(there.path, Clock::instance().now());
    SafeFileWriter writer(copy, SafeFileWriter::Rights::OwnerOnly, SafeFileWriter::Existing::Refuse);
    QString why;
    if (!writer.writeAll(there.bytes, &why)) {
        if (error)
            *error = QStringLiteral("The library file “%1” already there could not first be kept as “%2”: %3")
                         .arg(QDir::toNativeSeparators(there.path), QFileInfo(copy).fileName(), why);
        return false;
    }
    if (kept)
        *kept = {(there.library ? found.keptBecause()
                                : QStringLiteral("The library file on this computer could not be read: %1.").arg(there.why))
                     + QStringLiteral(" A copy of it is kept as “%1” in “%2”.")
                           .arg(QFileInfo(copy).fileName(), QDir::toNativeSeparators(QFileInfo(copy).absolutePath())),
                 !there.library};
    return true;
}

QString LibraryStore::unreadableAsideName(const QString& path, const QDateTime& now)
{
    return asideName(path, QStringLiteral("unreadable"), now);
}

QString LibraryStore::asideName(const QString& path, const QString& why, const QDateTime& now)
{
    const QFileInfo info(path);
    const QString stem = info.completeBaseName() + QLatin1Char(' ') + why + QLatin1Char(' ')
                         + now.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString target = info.dir().filePath(stem + suffix);
    for (int n = 2; PrivateFiles::nameTaken(target); ++n)
        target = info.dir().filePath(QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix));
    return target;
}

bool LibraryStore::setAside(const QString& path, const QString& target, QString* error)
{
    QFile file(path);
    if (!QFileInfo::exists(target) && file.rename(target)) // QFile::rename never replaces a file
        return true;
    if (error)
        *error = QStringLiteral("The library file “%1” could not be renamed to “%2”: %3.")
                     .arg(QDir::toNativeSeparators(path), QFileInfo(target).fileName(),
                          QFileInfo::exists(target) ? QStringLiteral("that name is taken") : file.errorString());
    return false;
}

bool LibraryStore::keepPartlyReadFile(const QString& target, QString* error)
{
    if (m_partlyRead.isEmpty() || target != m_partlyRead)
        return true; // this save replaces another file
    if (!QFileInfo::exists(target)) {
        m_partlyRead.clear();
        return true;
    }
    if (PrivateFiles::nameTaken(m_partlyReadCopy))
        m_partlyReadCopy = unreadableAsideName(target, Clock::instance().now());
    QString why;
    if (!PrivateFiles::copy(target, m_partlyReadCopy, LibraryFile::MaxFileSize, &why)) {
        if (error)
            *error = notSaved(QStringLiteral("the file “%1”, which could be read only in part, could not first be "
                                             "copied to “%2”: %3.")
                                  .arg(QDir::toNativeSeparators(target), QFileInfo(m_partlyReadCopy).fileName(), why));
        return false;
    }
    m_partlyRead.clear();
    return true;
}
