/*
 * Gives a test its own HOME and XDG folders inside a QTemporaryDir. The constructor saves the
 * previous environment values and the destructor writes them back, and writeFile creates files
 * below that temporary home.
 */
#include "support/TempHome.h"

#include "platform/FileDialogs.h"
#include "platform/UserMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

TempHome::TempHome()
    : m_oldHome(qgetenv("HOME"))
    , m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
    , m_oldData(qgetenv("XDG_DATA_HOME"))
    , m_oldCache(qgetenv("XDG_CACHE_HOME"))
{
    // Turned off so that QStandardPaths follows the variables set below instead of its own test
    // locations.
    QStandardPaths::setTestModeEnabled(false);
    qputenv("HOME", m_dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(".config").toUtf8());
    qputenv("XDG_DATA_HOME", m_dir.filePath(".local/share").toUtf8());
    qputenv("XDG_CACHE_HOME", m_dir.filePath(".cache").toUtf8());
    UserMessages::setTestMode(true);
    UserMessages::clearShown();
    FileDialogs::clearQueue();
}

TempHome::~TempHome()
{
    qputenv("HOME", m_oldHome);
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
    qputenv("XDG_DATA_HOME", m_oldData);
    qputenv("XDG_CACHE_HOME", m_oldCache);
}

QString TempHome::configDir() const
{
    return m_dir.filePath(".config/Quillory");
}

QString TempHome::writeFile(const QString& relative, const QByteArray& bytes) const
{
    const QString path = m_dir.filePath(relative);
    // Parent folders are created first; if the open fails, nothing is written, but the path is
    // still returned.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}
