#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>

class QPainter;

// The small logo mark: a ring open on its right beside a rounded bar, in one colour, `size` high
// and 2.11 × `size` wide. A decoration that its view paints: assistive technology never sees it.
struct Mark
{
    qreal size = 0;
    QColor color;

    QSizeF frame() const;

    // Paints the mark with its frame's top-left corner at `topLeft`.
    void paint(QPainter &painter, QPointF topLeft) const;
};
