/*
 * Makes a character device node at the path when built, and unlinks it when destroyed, but only if
 * it made one.
 */
#include "support/DeviceNode.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

DeviceNode::DeviceNode(const QString& path)
    : m_path(path)
{
    m_made = ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    if (!m_made)
        m_error = QStringLiteral("no device node could be made (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
}

DeviceNode::~DeviceNode()
{
    struct stat info
    {
    };
    const QByteArray name = QFile::encodeName(m_path);
    // lstat does not follow a symlink, so only a character device still at the path is removed.
    if (m_made && ::lstat(name.constData(), &info) == 0 && S_ISCHR(info.st_mode))
        ::unlink(name.constData());
}
