#pragma once

#include "platform/Anchor.h"

#include <QList>
#include <QRect>
#include <QString>

// The main window's form: where each control sits, in which container, with which edges locked.
// Rectangles are in pixels of the 825 x 536 content area, also for controls inside another
// control; this table is the one place that turns them into positions within the container.
namespace winMainForm {

struct Place
{
    const char* name;
    const char* container; // "" for the content area
    int left;
    int top;
    int width;
    int height;
    Anchor::Edges locks;
};

// Every placed control in creation order, then the six pages of tabPanel1 ("tabPanel1Page0" to
// "tabPanel1Page5"), which the tab panel places itself.
const QList<Place>& places();
const Place* find(const QString& name);

// The control's rectangle in content-area coordinates, as designed (null when not in the form).
QRect windowRect(const QString& name);
// The same rectangle in the coordinates of its container, where the control is placed.
QRect parentRect(const QString& name);
// The designed size of a container ("" for the content area).
QSize designSize(const QString& container);

} // namespace winMainForm
