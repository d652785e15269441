#pragma once

// The application's quit as the windows see it. The application object implements it, so a window
// can ask whether a quit is under way, or ask for one, without knowing that object.
class ApplicationQuit
{
public:
    // The running application's, or null when the application object is a plain one (in tests).
    static ApplicationQuit* instance();

    virtual bool isQuitting() const = 0;
    // True once the program ends without asking (a signal, a session end while the main window
    // is still opening), or a signal to end has come and waits for the event loop: nothing more
    // may start.
    virtual bool isEnding() const = 0;
    // The running application's isEnding(); false for a plain application object.
    static bool ending();
    // For code that waited outside the event loop (a program run to its end): delivers what came
    // meanwhile to end the program (a signal, the session's end) and answers whether it is
    // ending or quitting now, so that nothing more starts. False for a plain application object.
    static bool endAskedWhileWaiting();
    // Asks for a quit the way File > Quit does; answers whether it goes ahead.
    virtual bool requestQuit() = 0;
    // At a quit the windows other than the main window close first, before the main window saves,
    // asks and syncs: the preferences check their fields as they close and may refuse. False when
    // one refused; it stays open, and so must the main window.
    virtual bool closeOtherWindows() = 0;

protected:
    ~ApplicationQuit() = default;
};
