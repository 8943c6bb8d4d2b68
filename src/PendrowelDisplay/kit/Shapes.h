#pragma once

#include <QPainterPath>
#include <QRectF>

// The one source of rounded shapes: every rounded rectangle has continuous corners, whose
// curvature eases in from the straight sides instead of jumping to a circle's.
namespace Shapes {

// `rect` with continuous corners of `radius`; the corners shrink when a side is too short for
// them.
QPainterPath rounded(const QRectF &rect, qreal radius);

// `rect` with fully round ends on its shorter sides.
QPainterPath capsule(const QRectF &rect);

} // namespace Shapes
