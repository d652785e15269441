#pragma once

class QWidget;

// How the X server stacks the program's top-level windows, read from the server itself
// (XQueryTree lists the root's children bottom first): under a window manager each window counts
// where its frame stands.
namespace XStacking
{
// True when both windows are on the server and upper stands above lower.
bool isAbove(const QWidget* upper, const QWidget* lower);
} // namespace XStacking
