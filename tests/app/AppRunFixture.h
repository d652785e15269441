#pragma once

#include "app/App.h"
#include "mainwindow/MainWindowLink.h"
#include "mainwindow/TestwinMainRunFixture.h"
#include "platform/ALCalendarKit.h"
#include "platform/KeyboardActivity.h"
#include "prefs/winPrefs.h"
#include "store/LibraryData.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

#include <optional>

// One run of the program under the real App, as main() runs it, for the tests whose faults lie
// between the application and the main window (a quit, a signal, a shortcut the App routes).
namespace AppRun {

// The start as main() runs it: settings at their start values, the real main window opened,
// then linked (the window is not there for the application until it is open).
inline winMain* start()
{
    Globals::resetToStartValues();
    Globals::currentVersion = 3.0;
    // A new process: the keys and clicks of the run before are no one's typing in this one.
    KeyboardActivity::forgetKeys();
    App::MainWindowLink link = mainWindowAppLink();
    App::instance()->setMainWindow(link);
    auto* window = new winMain;
    window->run().makerServer = [] { return QUrl(); };
    window->show();
    window->Event_Open();
    link.window = window;
    App::instance()->setMainWindow(link);
    return window;
}

// The end of a run, so that the next starts afresh: Preferences and the window gone, the App's
// quit forgotten.
inline void end(QPointer<winMain>& window)
{
    if (winPrefs* prefs = winPrefs::current())
        delete prefs;
    App::instance()->setQuitting(false);
    App::instance()->setMainWindow({});
    delete window.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ALCalendarKit::resetForTests();
}

// The library file as the next start reads it.
inline std::optional<LibraryData> savedLibrary()
{
    QFile file(Paths::libraryFile());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return LibraryFile::read(file.readAll(), BlowfishCipher(AppConfig::libraryKey()));
}

} // namespace AppRun
