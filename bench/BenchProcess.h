#pragma once

#include <QByteArray>
#include <QFile>

#include <cstring>

// A field of this process's /proc status in kB ("VmRSS:", the resident size now; "VmHWM:", its
// peak so far); -1 when it cannot be read.
inline long statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}
