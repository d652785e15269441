#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <sys/stat.h>

bool PrivateFiles::makeFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    while (!QFileInfo(existing).exists()) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            break;
        missing.prepend(existing);
        existing = parent;
    }
    // mkdir applies the umask, which only ever takes bits away from 0700.
    for (const QString& folder : missing)
        if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0 && errno != EEXIST)
            return false;
    return QFileInfo(path).isDir();
}

bool PrivateFiles::restrict(QFileDevice& file)
{
    return file.setPermissions(FileMode);
}

bool PrivateFiles::restrict(const QString& path)
{
    return QFile::setPermissions(path, FileMode);
}

bool PrivateFiles::keepModeOf(QFileDevice& file, const QString& replaced)
{
    struct stat info{};
    if (::stat(QFile::encodeName(replaced).constData(), &info) != 0)
        return restrict(file);
    return file.handle() >= 0 && ::fchmod(file.handle(), info.st_mode & 0777) == 0;
}
