#include "store/LibraryWatcher.h"

#include "platform/FileReader.h"
#include "platform/Paths.h"
#include "store/Globals.h"
#include "store/LibraryFile.h"

#include <QTimer>

#include <optional>

#include <xxhash.h>

LibraryWatcher::LibraryWatcher(QObject* parent)
    : LibraryWatcher(&Paths::libraryDir, parent)
{}

LibraryWatcher::LibraryWatcher(std::function<QString()> libraryFolder, QObject* parent)
    : QObject(parent)
    , m_libraryFolder(std::move(libraryFolder))
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(PeriodMs);
    m_timer->setSingleShot(false);
    connect(m_timer, &QTimer::timeout, this, &LibraryWatcher::check);
}

LibraryWatcher::~LibraryWatcher()
{
    if (Globals::tmrSendUpdate == m_timer)
        Globals::tmrSendUpdate = nullptr;
}

void LibraryWatcher::start()
{
    Globals::tmrSendUpdate = m_timer;
    m_timer->start();
}

QString LibraryWatcher::watchedFile() const
{
    const QString folder = m_libraryFolder ? m_libraryFolder() : QString();
    if (folder.isEmpty())
        return QString();
    return Paths::libraryFileIn(folder);
}

// A 128-bit hash that runs at the speed of memory: it is taken of the whole library at every read
// and write, and tells our own bytes under new numbers from another computer's save, not a file
// made to look like ours (whoever can write the synced folder can write the library itself).
QByteArray LibraryWatcher::digestOf(QByteArrayView contents)
{
    XXH128_canonical_t digest;
    XXH128_canonicalFromHash(&digest, XXH3_128bits(contents.data(), size_t(contents.size())));
    return QByteArray(reinterpret_cast<const char*>(digest.digest), sizeof digest.digest);
}

std::optional<FileStamp> LibraryWatcher::ownBytesUnderOtherNumbers(const QString& path, const FileStamp& now)
{
    if (Globals::prefFileLastDigest.isEmpty() || !now.exists() || now.size != Globals::prefFileLastSize)
        return std::nullopt;
    // The numbers are those of the file read and compared, which may be another than the one
    // looked at before.
    QByteArray contents;
    FileStamp opened;
    if (FileReader::read(path, LibraryFile::MaxFileSize, &contents, nullptr, &opened) != FileReader::Result::Read
        || opened.size != Globals::prefFileLastSize || digestOf(contents) != Globals::prefFileLastDigest)
        return std::nullopt;
    return opened;
}

bool LibraryWatcher::needsReread(const QString& path, const FileStamp& now)
{
    // A file that is gone leaves the library in memory as it is, and the next save writes it there.
    // Anything else there that is not what was known (another file, or a folder, a named pipe or a
    // device in its place) is read, and what cannot be read is asked about.
    const FileStamp& known = Globals::prefFileStamp;
    return known.isKnown() && now.state != FileStamp::State::Absent && now != known
           && !ownBytesUnderOtherNumbers(path, now);
}

bool LibraryWatcher::knowOwnBytesBack(const QString& path, const FileStamp& now)
{
    const FileStamp& known = Globals::prefFileStamp;
    if (!known.isKnown() || now.state == FileStamp::State::Absent || now == known)
        return false;
    const std::optional<FileStamp> opened = ownBytesUnderOtherNumbers(path, now);
    if (!opened)
        return false;
    Globals::prefFileStamp = *opened;
    Globals::prefFileDigest = Globals::prefFileLastDigest;
    Globals::prefModDate = opened->modified();
    return true;
}

void LibraryWatcher::knowUnreadableFile(const FileStamp& stamp)
{
    Globals::prefFileStamp = stamp;
    Globals::prefFileDigest.clear();
    if (stamp.exists())
        Globals::prefModDate = stamp.modified();
}

void LibraryWatcher::knowNoFile()
{
    knowUnreadableFile(FileStamp::absent());
}

void LibraryWatcher::knowFile(const FileStamp& stamp, QByteArrayView contents)
{
    knowFile(stamp, digestOf(contents), contents.size());
}

void LibraryWatcher::knowFile(const FileStamp& stamp, const QByteArray& digest, qint64 size)
{
    knowUnreadableFile(stamp);
    if (!stamp.exists())
        return;
    Globals::prefFileDigest = Globals::prefFileLastDigest = digest;
    Globals::prefFileLastSize = size;
}

bool LibraryWatcher::knownFileStandsBesides(const QString& path)
{
    if (!Globals::prefFileStamp.exists())
        return false;
    for (const QString& folder : {Paths::prefsDir(), Paths::dropboxLibraryDir()})
        if (const QString other = Paths::libraryFileIn(folder); other != path && FileStamp::of(other) == Globals::prefFileStamp)
            return true;
    return false;
}

bool LibraryWatcher::holdsKnownLibrary(const QString& path, const FileStamp& now)
{
    // Those bytes back under other numbers are the library known too.
    if (!now.exists() || !Globals::prefFileStamp.isKnown() || needsReread(path, now))
        return false;
    return Globals::prefFileStamp.exists() && !Globals::prefFileDigest.isEmpty();
}

bool LibraryWatcher::knowCopyAt(const QString& path)
{
    QByteArray contents;
    FileStamp opened;
    if (FileReader::read(path, LibraryFile::MaxFileSize, &contents, nullptr, &opened) != FileReader::Result::Read
        || Globals::prefFileLastDigest.isEmpty() || digestOf(contents) != Globals::prefFileLastDigest)
        return false;
    knowFile(opened, contents);
    return true;
}

LibraryWatcher::KnownFile LibraryWatcher::knownFile()
{
    return {Globals::prefFileStamp, Globals::prefFileDigest, Globals::prefModDate, Globals::prefFileLastDigest,
            Globals::prefFileLastSize};
}

void LibraryWatcher::knowAgain(const KnownFile& known)
{
    Globals::prefFileStamp = known.stamp;
    Globals::prefFileDigest = known.digest;
    Globals::prefModDate = known.modified;
    Globals::prefFileLastDigest = known.lastDigest;
    Globals::prefFileLastSize = known.lastSize;
}

void LibraryWatcher::release()
{
    if (m_holds > 0)
        --m_holds;
}

void LibraryWatcher::check()
{
    if (isHeld())
        return;
    const QString path = watchedFile();
    if (path.isEmpty())
        return;
    const FileStamp now = FileStamp::of(path);
    // Before the look, which may read the whole file: a file reported already is not read again.
    if (path == m_lastReportedPath && now == m_lastReported)
        return;
    const bool knownBefore = now == Globals::prefFileStamp;
    if (now.state == FileStamp::State::Absent && Globals::prefFileStamp.exists() && !knownFileStandsBesides(path)) {
        knowNoFile();
        return;
    }
    // Our own bytes back under other numbers are known as they are now, before anything compares.
    if (knowOwnBytesBack(path, now) || !needsReread(path, now)) {
        // The bytes last read or written here, back in the place of a file that was not: nothing
        // to read, and whatever was asked about that file is over.
        if (!knownBefore && holdsKnownLibrary(path, now))
            emit knownLibraryBack(path);
        return;
    }
    m_lastReportedPath = path;
    m_lastReported = now;
    emit libraryChangedOnDisk(path);
}
