#include "Border.h"

#include <QPainter>

#include "Shapes.h"

void Border::paint(QPainter &painter,
                   const QRectF &rect,
                   qreal radius,
                   const QColor &line,
                   const QColor &fill)
{
    // A stroke is centred on its path: the path half a line in from the edge keeps it inside,
    // and the fill inside that path ends under the line, never outside it.
    const qreal half = width / 2;
    const QPainterPath path = Shapes::rounded(rect.adjusted(half, half, -half, -half), radius);
    if (fill.isValid()) {
        painter.fillPath(path, fill);
    }
    painter.strokePath(path, QPen(line, width));
}
