#pragma once

#include <QtGui/qwindowdefs.h>

class QString;
class QWidget;
class WindowManager;

// The top-level windows on the X server as the server itself sees them, whichever program shows
// them (the program under test started as a process of its own, too).
namespace XWindows
{
// True when both windows are on the server and upper stands above lower in its stacking order
// (XQueryTree lists the root's children bottom first): under a window manager each window counts
// where its frame stands.
bool isAbove(const QWidget* upper, const QWidget* lower);
// True when window is mapped on the server and all it stands in too (a window manager's frame):
// a click at its place lands on it, where Qt may count it shown while the server has yet to map it.
bool isViewable(const QWidget* window);
// True when widget lies whole where Qt places it on screen, as the server has its window now
// (mapped, at the place Qt counts, and large enough to hold it): a click Qt would place on it lands
// on it, where a window a window manager has yet to grow (for a notice) would take it elsewhere.
bool showsWhole(const QWidget* widget);
// True when a window titled title is on screen now, framed by a window manager or not.
bool shown(const QString& title);
// The X id of a window titled title that is on screen now, of whichever program (the window itself,
// not a window manager's frame): 0 when there is none.
WId find(const QString& title);
// The X id of a window on screen now that stands over window as its box (transient for it), of
// whichever program: 0 when there is none. A box need not carry its title where find() looks.
WId boxOver(WId window);
// The X server's input focus is on window, or on the frame a window manager put it in.
bool hasInputFocus(WId window);
// The program's top-level window that has the X server's input focus (itself, or its frame has
// it): null when none of them has it, or when there is no X server.
QWidget* withInputFocus();
// Keys typed now go to field: it has the focus in its window, which Qt counts active and which has
// the X server's input focus.
bool keysGoTo(const QWidget* field);
// The same, and still so once the window manager (when one runs) has done what it was asked so far
// and the program has handled what the server sent it: a busy manager may still be moving the
// keyboard as a window shows, while Qt already counts it there.
bool keysStayWith(const QWidget* field, WindowManager* manager);
} // namespace XWindows
