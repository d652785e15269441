#include "store/LibraryWatcher.h"

#include "platform/Paths.h"
#include "store/Globals.h"

#include <QFileInfo>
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

bool LibraryWatcher::needsReread(const QDateTime& fileTime, const QDateTime& known)
{
    if (!fileTime.isValid() || !known.isValid())
        return false;
    return fileTime.toMSecsSinceEpoch() > known.toMSecsSinceEpoch();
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
    const QFileInfo info(path);
    if (!info.isFile())
        return;
    const QDateTime fileTime = info.fileTime(QFileDevice::FileModificationTime);
    if (!needsReread(fileTime, Globals::prefModDate))
        return;
    if (path == m_lastReportedPath && fileTime == m_lastReportedTime)
        return;
    m_lastReportedPath = path;
    m_lastReportedTime = fileTime;
    emit libraryChangedOnDisk(path);
}
