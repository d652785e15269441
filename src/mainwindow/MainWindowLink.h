#pragma once

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <functional>

// What the application object needs of the main window; main.cpp fills it once the window exists.
struct MainWindowLink
{
    QPointer<QWidget> window;
    std::function<bool()> hasUnsavedChanges; // winMain.changed
    // winMain.writePrefs without its message: false and why when the library could not be saved.
    std::function<bool(QString* error)> saveLibrary;
    // The library open here as a save writes it, for a backup where its file cannot be read: empty
    // when it holds nothing of the user's (or, with why in error, when it cannot be written out).
    std::function<QByteArray(QString* error)> libraryInMemory;
    std::function<bool()> isLocked;          // the access lock is showing
    // winMain.Event_CancelClose: the close request (true answers "cancel"). Run here for a
    // window that has closed already, which Qt sends no second close event.
    std::function<bool(bool quitting)> closeRequest;
    // A quit of the application's was called off (a window refused it): whatever the quit marked
    // in the main window is cleared there, and a locked window gets its login back.
    std::function<void()> quitCalledOff;
    // The saves (and calendar sync) of a quit that cannot ask anything. False, doing nothing,
    // while a quit is in its calendar sync already: that quit ends the program itself.
    std::function<bool()> endSession;
    // The saves alone, for a save request of the session manager; the program runs on as it was.
    // False when the library or the window file could not be written.
    std::function<bool()> saveForSession;
};

// The link to the main window of the moment, each answer taken from the window that exists then
// (none before it exists). The window field is left for the caller to fill once it is made.
MainWindowLink mainWindowAppLink();
