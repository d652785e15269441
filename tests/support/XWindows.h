#pragma once

class QString;
class QWidget;

// The top-level windows on the X server as the server itself sees them, whichever program shows
// them (the program under test started as a process of its own, too).
namespace XWindows
{
// True when both windows are on the server and upper stands above lower in its stacking order
// (XQueryTree lists the root's children bottom first): under a window manager each window counts
// where its frame stands.
bool isAbove(const QWidget* upper, const QWidget* lower);
// True when a window titled title is on screen now, framed by a window manager or not.
bool shown(const QString& title);
// The program's top-level window that has the X server's input focus (itself, or its frame has
// it): null when none of them has it, or when there is no X server.
QWidget* withInputFocus();
} // namespace XWindows
