#pragma once

#include <QPoint>
#include <QString>

class QWidget;

// Keys and clicks sent through the X server (XTest), as a keyboard's and a mouse's come: the server
// gives them to the window that has the input focus, and Qt passes them along its focus chain, from
// a button to its box, past a window another one blocks. Qt Test's own keys go straight to one
// widget and skip that path. Only on the xcb platform (a test started on XServer).
namespace XKeys
{
bool available();
// One key by its X name ("Return", "Tab", "Escape", "space", "a"), with Control, Shift or Alt
// held when named ("ctrl+n", "shift+Tab"); the events are handled before this returns.
void key(const QString& name);
// Each character of text, a key at a time, delayMs apart (each handled before the next).
void type(const QString& text, int delayMs = 0);
// A left click at pos in widget's coordinates.
void click(QWidget* widget, QPoint pos);
// Asks the window to close as a window manager's close box does (WM_DELETE_WINDOW).
void closeWindow(QWidget* window);
// Lets the X server deliver what was sent, and Qt handle it.
void settle();
} // namespace XKeys
