#pragma once

#include <QByteArrayList>
#include <QRect>
#include <QSize>
#include <QtGui/qwindowdefs.h>

class QWidget;

// What another X client (a pager, a taskbar, xdotool) asks about a window of the program, on a
// connection of its own to the server named by DISPLAY: the window manager, or the server where
// there is none, answers it as it answers a user's click on a taskbar or a drag of the edge.
namespace XWindowRequests
{
// Asks the window manager to add (on) or take away the window's states, named by their atoms
// ("_NET_WM_STATE_FULLSCREEN"), as a pager does; false when there is no server.
bool askState(const QWidget* window, const QByteArrayList& states, bool on);
// Asks the window manager to bring the window to the front, from minimised too, as a pager or
// `xdotool windowactivate` does; false when there is no server.
bool activate(const QWidget* window);
// The same for a window of another program (the program under test started as a process of its
// own), named by its X id.
bool activate(WId window);
// Sets the window's states (_NET_WM_STATE), named by their atoms, as a window manager does once it
// has maximised the window (none: all taken away), for a test that plays the window manager's part
// where none runs; false when there is no server.
bool tellState(const QWidget* window, const QByteArrayList& states);
// Resizes the window as `xdotool windowsize` does: a window manager takes it as a drag of the
// window's edge; false when there is no server. The size is in the window's units, as Qt's.
bool resize(const QWidget* window, QSize size);
// Tells where a taskbar's (or a dock's) button for the window of another program lies on the
// screen (_NET_WM_ICON_GEOMETRY, in the server's pixels), as a taskbar does: a window manager
// draws a minimise into it and a restore out of it. False when there is no server.
bool tellTaskbarButton(WId window, QRect button);
// Moves the window of another program, named by its X id, as `xdotool windowmove` does: a window
// manager takes it as a drag of the window to place (its own top left, in the server's pixels);
// false when there is no server.
bool move(WId window, QPoint place);
// Where the window's frame lies on the screen as the server has it (the window itself where no
// window manager framed it): the program's own idea may be a request the window manager refused.
// In the window's units, as Qt's (on a scaled screen the server's pixels are more); empty when
// there is no server.
QRect frameOnServer(const QWidget* window);
// The same in the server's own pixels; empty when there is no server.
QRect framePixelsOnServer(const QWidget* window);
// The same for a window of another program, named by its X id.
QRect framePixelsOnServer(WId window);
// Tells the room the screen leaves for windows (_NET_WORKAREA on the root window, in the server's
// pixels), as a window manager does as a panel comes or goes; an empty rect takes it away (the
// whole screen is the room again). False when there is no server.
bool tellWorkArea(QRect area);
} // namespace XWindowRequests
