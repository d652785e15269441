#include "platform/ApplicationQuit.h"

#include <QCoreApplication>

ApplicationQuit* ApplicationQuit::instance()
{
    return dynamic_cast<ApplicationQuit*>(QCoreApplication::instance());
}
