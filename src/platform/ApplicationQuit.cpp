#include "platform/ApplicationQuit.h"

#include <QCoreApplication>

ApplicationQuit* ApplicationQuit::instance()
{
    return dynamic_cast<ApplicationQuit*>(QCoreApplication::instance());
}

bool ApplicationQuit::ending()
{
    const ApplicationQuit* application = instance();
    return application && application->isEnding();
}
