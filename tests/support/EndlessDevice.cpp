/*
 * Makes a character device node at the given path for the object's lifetime and records why when
 * mknod fails, so a test can skip.
 */
#include "support/EndlessDevice.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

EndlessDevice::EndlessDevice(const QString& path)
    : m_path(path)
{
    // 1, 5: the kernel's zero device, under a name of the test's own.
    m_made = ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    if (!m_made)
        m_error = QStringLiteral("A device of the test's own could not be made (%1), and the machine's own "
                                 "devices are never pointed at")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
}

EndlessDevice::~EndlessDevice()
{
    struct stat info{};
    const QByteArray name = QFile::encodeName(m_path);
    // Only a node that it made and that is still a character device is unlinked; lstat does not
    // follow a symlink put there.
    if (m_made && ::lstat(name.constData(), &info) == 0 && S_ISCHR(info.st_mode))
        ::unlink(name.constData());
}
