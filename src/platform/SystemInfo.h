#pragma once

#include <QString>

// What the program tells about the system it runs on (the feedback form sends it along).
class SystemInfo
{
public:
    // The operating system's name and version as the system words it, unchanged
    // (for instance "Debian GNU/Linux 12 (bookworm)").
    static QString osVersionHumanReadable();
};
