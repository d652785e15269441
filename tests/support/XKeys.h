#pragma once

#include <QPoint>
#include <QTest>
#include <QString>
#include <Qt>
#include <QtGui/qwindowdefs.h>

#include <functional>

#include "support/XServer.h"

class QWidget;

// Keys and clicks sent through the X server (XTest), as a keyboard's and a mouse's come: the server
// gives them to the window that has the input focus, and Qt passes them along its focus chain, from
// a button to its box, past a window another one blocks. Qt Test's own keys go straight to one
// widget and skip that path. Only on the xcb platform (a test started on XServer).
namespace XKeys
{
// For a test program's main, before the application is made: runs it on the server
// (QT_QPA_PLATFORM=xcb, DISPLAY) when the server started.
void useServer(const XServer& server);
bool available();
// One key by its X name ("Return", "Tab", "Escape", "space", "a"), with Control, Shift or Alt
// held when named ("ctrl+n", "shift+Tab"); the events are handled before this returns.
void key(const QString& name);
// One key by its Qt name, with the modifiers held; false for a key without an X name here.
bool click(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Each character of text, a key at a time, delayMs apart (each handled before the next).
void type(const QString& text, int delayMs = 0);
// A click at pos in widget's coordinates, of the left button unless another is named; count
// clicks there one right after another make a double or triple click, with Shift, Control or Alt
// held when named. A click starts afresh: it waits, when it must, so that it is not read as the
// next of a click sent just before at its spot.
void click(QWidget* widget,
           QPoint pos,
           Qt::MouseButton button = Qt::LeftButton,
           int count = 1,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A left click at pos in widget's coordinates with the button held holdMs before its release, as
// a hand holds it: what the press set going (a window given the keyboard) is handled meanwhile.
void clickHeld(QWidget* widget, QPoint pos, int holdMs);
// The left button pressed at from in widget's coordinates, the mouse moved to to in steps equal
// steps along the straight line with it held, and released there. Step by step: each step 30 ms
// after the one before, as a slower hand moves (Qt sees every move; sent at once, it may see only
// the last), and the release after a moment's stillness at the end, also once a drag the moves
// began runs a loop of its own. Step k of the line is at from + (to - from) * k / steps.
void drag(QWidget* widget, QPoint from, QPoint to, bool stepByStep = false, int steps = 4);
// pos in widget's coordinates as the X server counts from its screen's corner: at a scale
// (QT_SCALE_FACTOR) each of Qt's pixels is more than one of the server's.
QPoint onServer(const QWidget* widget, QPoint pos);
// Asks the window to close as a window manager's close box does (WM_DELETE_WINDOW); the program
// has handled the request when this returns.
void closeWindow(QWidget* window);
// Gives window the keyboard as a user's click on it does, whatever window manager runs.
void focusWindow(QWidget* window);
// Waits for the window to show, then makes it the active window with the keyboard, whatever
// window manager runs; false when it did not become active.
bool activate(QWidget* window);
// Lets the X server deliver what was sent, and Qt handle it.
void settle();
// The same for a window of another program (the program under test started as a process of its
// own), named by its X id (XWindows::find()): the keyboard given to it as a click on it gives it; a
// left click at pos in its coordinates, each returning once that program has handled it
// (answersPing()); its close asked for as a window manager's close box asks (WM_DELETE_WINDOW),
// returning at once, for the close may end that program.
void focusForeign(WId window);
void clickForeign(WId window, QPoint pos);
void closeForeign(WId window);
// Pings the window as a window manager does (_NET_WM_PING) and waits for the answer: its program
// has then handled everything the server sent it before. False when it did not answer in time.
bool answersPing(WId window, int timeoutMs = 20000);
// Sends the keys and clicks that input sends without letting Qt handle any of them: they wait in
// the connection, as what a user types ahead does, until the program next reads its events (the
// first may set off work that makes the rest wait). A click's place is taken as input runs.
void typeAhead(const std::function<void()>& input);
// Keys and clicks wait, as a user who looks at a window before answering it, until every window of
// the program that opened has been on the screen for its quiet time (InputOnceSeen). For as long as
// one of these lives they go at once instead, as a hand types on: each is still handled before the
// call returns.
class AsTyped
{
public:
    AsTyped();
    ~AsTyped();
    AsTyped(const AsTyped&) = delete;
    AsTyped& operator=(const AsTyped&) = delete;
};
} // namespace XKeys

// Runs a Qt Test class in an Application (QApplication, or the program's own App) on a private X
// server of its own with one screen of the given size, where XKeys types. An Xvfb that is there
// but does not start fails the program.
template <class Test, class Application>
int runOnXServer(int argc, char** argv, QSize screen = QSize(1280, 1024))
{
    // Before the application connects to a display.
    XServer x(screen);
    if (x.failed())
        return 1;
    XKeys::useServer(x);
    Application app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
