#pragma once

#include <QList>
#include <QUrl>

// Hands a web address or a file to the desktop's default application. While the message seam is
// in test mode nothing is launched: the addresses are recorded for the test to read.
class OpenUrl
{
public:
    // Returns false when the desktop could not open it (always true in test mode).
    static bool open(const QUrl& url);

    static QList<QUrl> opened();
    static void clearOpened();
};
