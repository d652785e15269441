#include "platform/ApplicationQuit.h"

#include <QCoreApplication>
#include <QEventLoop>

ApplicationQuit* ApplicationQuit::instance()
{
    return dynamic_cast<ApplicationQuit*>(QCoreApplication::instance());
}

bool ApplicationQuit::ending()
{
    const ApplicationQuit* application = instance();
    return application && application->isEnding();
}

bool ApplicationQuit::endAskedWhileWaiting()
{
    const ApplicationQuit* application = instance();
    if (!application || application->isEnding())
        return application != nullptr;
    // Signals and the session manager's messages are read by the event loop, which the wait held
    // up; what the user typed meanwhile, and the timers, wait on.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
    return application->isEnding() || application->isQuitting();
}
