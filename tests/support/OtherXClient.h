#pragma once

#include <QRect>
#include <QString>

typedef struct _XDisplay Display;

// A window of another program on the test's X server (a terminal beside the program's window, as
// the X server sees it): a connection of its own, so the server counts it as a client apart from
// the program under test, and it notes the keys the server gives it.
class OtherXClient
{
public:
    // Maps the window at place on the display named by DISPLAY.
    explicit OtherXClient(const QRect& place);
    ~OtherXClient();
    OtherXClient(const OtherXClient&) = delete;
    OtherXClient& operator=(const OtherXClient&) = delete;

    bool isOpen() const { return m_window != 0; }
    // Gives the window the keyboard, through the window manager when one runs, as a click on it would.
    void takeFocus();
    // Moves the pointer into the window and lets the keyboard follow the pointer (the server's
    // focus is PointerRoot): the keys reach the window under the pointer, this one, as they reach
    // a terminal under a "focus follows the mouse" setting.
    void takeKeyboardUnderThePointer();
    // Moves the pointer into the window, gives the keyboard to a box of its own and closes the box:
    // the server has the keyboard on the screen's root then, and the keys reach the window under
    // the pointer, this one.
    void closeABoxWithTheKeyboard();
    // The server's input focus is on this window.
    bool hasFocus();
    // The text of the keys this window was given so far (Return as a line break).
    QString typed();

private:
    void readEvents();
    void movePointerIn();

    Display* m_display = nullptr;
    unsigned long m_window = 0;
    QString m_typed;
};
