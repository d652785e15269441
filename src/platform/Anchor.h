#pragma once

#include <QFlags>
#include <QRect>
#include <QSize>

class QWidget;

// Absolute placement with locked edges. A control with a locked edge keeps its distance to the
// same edge of its container when the container is resized; with both opposite edges locked it
// stretches; with neither it keeps its distance to the container's left (or top) edge.
//
// The rule is applied incrementally, from the container's last known size to its new one, so a
// control that a splitter or an animation moved keeps the place it was given. Sizes are clamped
// at 0 on screen, but the unclamped rectangle is kept so that growing back restores the layout.
namespace Anchor {

enum Edge
{
    None = 0,
    Left = 1,
    Top = 2,
    Right = 4,
    Bottom = 8
};
Q_DECLARE_FLAGS(Edges, Edge)

// Places child at rect (in its parent's coordinates) and locks the given edges. The parent is
// taken to be designSize large when it has no anchored control yet (an invalid size means its
// current size); later resizes of the parent are measured from there, so every child of one
// container is given in the coordinates of that same size.
void place(QWidget* child, const QRect& rect, Edges locks, const QSize& designSize = QSize());

// The edges locked on child (None when child is not anchored).
Edges locks(const QWidget* child);

// The child's rectangle as the rule has it, sizes not clamped at 0 (below 0 when the container
// is smaller than the locked edges allow); the plain geometry for a child that is not anchored.
QRect rect(const QWidget* child);

// Moves or resizes a child in those unclamped terms, so a size taken below 0 comes back in full
// when it is given back. A child that is not anchored just gets the rectangle.
void setRect(QWidget* child, const QRect& rect);

// Applies any size change of container that its anchored children have not followed yet. Resize
// events do this by themselves; a hidden container only gets them when it is shown.
void sync(QWidget* container);

} // namespace Anchor

Q_DECLARE_OPERATORS_FOR_FLAGS(Anchor::Edges)
