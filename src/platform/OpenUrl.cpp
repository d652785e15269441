/*
 * Opens addresses through the desktop, recording every one first so that tests in message test
 * mode can read them without anything being launched.
 */
#include "platform/OpenUrl.h"

#include "platform/UserMessages.h"

#include <QDesktopServices>

namespace {
QList<QUrl> s_opened;
}

bool OpenUrl::open(const QUrl& url)
{
    s_opened.append(url);
    if (UserMessages::testMode())
        return true;
    return QDesktopServices::openUrl(url);
}

QList<QUrl> OpenUrl::opened()
{
    return s_opened;
}

void OpenUrl::clearOpened()
{
    s_opened.clear();
}
