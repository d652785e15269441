#include "controls/GSFigureShape.h"

namespace
{
// Segments chain into one closed outline: a segment that starts elsewhere is joined by a line.
void startAt(QPainterPath& path, float x, float y)
{
    if (path.elementCount() == 0)
        path.moveTo(x, y);
    else if (path.currentPosition() != QPointF(x, y))
        path.lineTo(x, y);
}
} // namespace

void GSFigureShape::addquad(float x1, float y1, float x2, float y2, float cx, float cy)
{
    startAt(m_path, x1, y1);
    m_path.quadTo(cx, cy, x2, y2);
    LastX = x2;
    LastY = y2;
}

void GSFigureShape::AddLineTo(float x, float y)
{
    startAt(m_path, LastX, LastY);
    m_path.lineTo(x, y);
    LastX = x;
    LastY = y;
}

void GSFigureShape::AddQuadTo(float x, float y, float cx, float cy)
{
    addquad(LastX, LastY, x, y, cx, cy);
    LastX = x;
    LastY = y;
}
