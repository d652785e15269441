#include "store/LibraryWatcher.h"

#include "platform/FileReader.h"
#include "platform/Paths.h"
#include "store/Globals.h"
#include "store/LibraryFile.h"

#include <QFile>
#include <QTimer>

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

namespace {

// A 128-bit hash that runs at the speed of memory: it is taken of the whole library at every read
// and write, and tells our own bytes under new numbers from another computer's save, not a file
// made to look like ours (whoever can write the synced folder can write the library itself).
QByteArray digestOf(QByteArrayView contents)
{
    XXH128_canonical_t digest;
    XXH128_canonicalFromHash(&digest, XXH3_128bits(contents.data(), size_t(contents.size())));
    return QByteArray(reinterpret_cast<const char*>(digest.digest), sizeof digest.digest);
}

// The same size and time in another place: what a file system that numbers its files anew, or a
// disk mounted again, shows of the one file.
bool movedOnly(const FileStamp& now, const FileStamp& known)
{
    return now.exists() && known.exists() && now.size == known.size && now.modifiedNs == known.modifiedNs &&
           (now.device != known.device || now.inode != known.inode);
}

// The file at path has the contents last read or written here; it is then known as it is now.
bool holdsKnownContents(const QString& path, const FileStamp& now)
{
    if (Globals::prefFileDigest.isEmpty() || !movedOnly(now, Globals::prefFileStamp))
        return false;
    // The numbers known from now on are those of the file read and compared, which may be another
    // than the one looked at before.
    QByteArray contents;
    FileStamp opened;
    if (FileReader::read(path, LibraryFile::MaxFileSize, &contents, nullptr, &opened) != FileReader::Result::Read
        || !movedOnly(opened, Globals::prefFileStamp) || digestOf(contents) != Globals::prefFileDigest)
        return false;
    Globals::prefFileStamp = opened;
    return true;
}

} // namespace

bool LibraryWatcher::needsReread(const QString& path, const FileStamp& now)
{
    // A file that is gone leaves the library in memory as it is, and the next save writes it there.
    // Anything else there that is not what was known (another file, or a folder, a named pipe or a
    // device in its place) is read, and what cannot be read is asked about.
    const FileStamp& known = Globals::prefFileStamp;
    return known.isKnown() && now.state != FileStamp::State::Absent && now != known && !holdsKnownContents(path, now);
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
    knowUnreadableFile(stamp);
    if (stamp.exists())
        Globals::prefFileDigest = digestOf(contents);
}

bool LibraryWatcher::knowFileAt(const QString& path)
{
    QByteArray contents;
    FileStamp opened;
    switch (FileReader::read(path, LibraryFile::MaxFileSize, &contents, nullptr, &opened)) {
    case FileReader::Result::Read:
        knowFile(opened, contents);
        return true;
    case FileReader::Result::Missing:
        knowUnreadableFile(FileStamp::absent());
        return true;
    case FileReader::Result::NotRead:
        break;
    }
    knowUnreadableFile(FileStamp::of(path));
    return false;
}

LibraryWatcher::KnownFile LibraryWatcher::knownFile()
{
    return {Globals::prefFileStamp, Globals::prefFileDigest, Globals::prefModDate};
}

void LibraryWatcher::knowAgain(const KnownFile& known)
{
    Globals::prefFileStamp = known.stamp;
    Globals::prefFileDigest = known.digest;
    Globals::prefModDate = known.modified;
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
    if (!needsReread(path, now))
        return;
    m_lastReportedPath = path;
    m_lastReported = now;
    emit libraryChangedOnDisk(path);
}
