#pragma once

#include <QColor>
#include <QPainterPath>

// A vector outline that remembers its current point, so a balloon can be drawn as a chain of
// line-to and curve-to steps.
class GSFigureShape
{
public:
    float LastX = 0;
    float LastY = 0;
    QColor FillColor = Qt::white;
    QColor BorderColor = Qt::black;

    // A quadratic segment from (x1, y1) through control (cx, cy) to (x2, y2); the first segment
    // starts the path.
    void addquad(float x1, float y1, float x2, float y2, float cx, float cy);
    void AddLineTo(float x, float y);
    void AddQuadTo(float x, float y, float cx, float cy);

    const QPainterPath& path() const { return m_path; }
    bool isEmpty() const { return m_path.isEmpty(); }

private:
    QPainterPath m_path;
};
