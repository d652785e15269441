#include "store/LibraryWatcher.h"

#include "platform/Paths.h"
#include "store/Globals.h"

#include <QTimer>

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

bool LibraryWatcher::needsReread(const FileStamp& now, const FileStamp& known)
{
    return known.isKnown() && now.exists() && now != known;
}

void LibraryWatcher::knowFile(const FileStamp& stamp)
{
    Globals::prefFileStamp = stamp;
    if (stamp.exists())
        Globals::prefModDate = stamp.modified();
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
    if (!needsReread(now, Globals::prefFileStamp))
        return;
    if (path == m_lastReportedPath && now == m_lastReported)
        return;
    m_lastReportedPath = path;
    m_lastReported = now;
    emit libraryChangedOnDisk(path);
}
