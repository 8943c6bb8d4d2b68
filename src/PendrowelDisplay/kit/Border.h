#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The kit's one rule for borders: a line 1 point wide lying wholly inside the rounded rectangle
// it edges, so that none loses half of itself to the edge of its widget.
namespace Border {

inline constexpr qreal width = 1;

// Fills the rounded rectangle `rect` (corners of `radius`) with `fill` when it is valid, then
// draws its border in `line`.
void paint(QPainter &painter,
           const QRectF &rect,
           qreal radius,
           const QColor &line,
           const QColor &fill = QColor());

} // namespace Border
