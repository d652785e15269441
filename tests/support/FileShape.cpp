/*
 * Describes what lies at a path in one line of text: lstat gives the entry's own kind (its S_IFMT
 * bits) and size, stat gives the same for what a link leads to, and a readable regular file adds
 * its first 64 bytes in hex.
 */
#include "support/FileShape.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

QString describeFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat link
    {
    };
    // Zeroed so that when stat fails, as for a dangling link, its mode is of no kind and the file
    // is not read.
    struct stat target
    {
    };
    if (::lstat(name.constData(), &link) != 0)
        return QStringLiteral("nothing");
    QString text = QStringLiteral("%1 %2").arg(link.st_mode & S_IFMT).arg(link.st_size);
    if (::stat(name.constData(), &target) == 0)
        text += QStringLiteral(" -> %1 %2").arg(target.st_mode & S_IFMT).arg(target.st_size);
    if (S_ISLNK(link.st_mode))
        text += QStringLiteral(" to ") + QFileInfo(path).symLinkTarget();
    if (S_ISREG(target.st_mode)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            text += QStringLiteral(" ") + QString::fromLatin1(file.read(64).toHex());
    }
    return text;
}
