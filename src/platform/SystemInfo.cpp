#include "platform/SystemInfo.h"

#include <QSysInfo>

QString SystemInfo::osVersionHumanReadable()
{
    // os-release's PRETTY_NAME where there is one, else the kernel's name and version.
    return QSysInfo::prettyProductName();
}
