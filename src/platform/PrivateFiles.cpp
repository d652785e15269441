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

bool PrivateFiles::copy(const QString& source, const QString& target, QString* error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, FileMode)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    QByteArray chunk;
    bool ok = true;
    while (ok && !in.atEnd()) {
        chunk = in.read(1 << 20);
        ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
    }
    ok = ok && out.flush();
    if (!ok) {
        if (error)
            *error = in.error() != QFileDevice::NoError ? in.errorString() : out.errorString();
        out.close();
        out.remove();
        return false;
    }
    return true;
}
