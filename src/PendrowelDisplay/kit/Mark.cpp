/*
 * Computes the size of a small ring-and-bar mark and paints it, with every measure a multiple of
 * `size`. `paint` moves the origin to the requested corner, strokes the ring, fills the bar to its
 * right, and gives the painter back in the state it came in.
 */
#include "Mark.h"

#include <QPainter>
#include <QPainterPath>

#include "Shapes.h"

namespace {

// In multiples of the mark's height.
constexpr qreal ringFrameWidth = 0.95;
constexpr qreal ringDiameter = 0.76;
// The stroke is centred on the ring's path, so the ring is 0.76 + 0.19 = 0.95 across outside,
// exactly `ringFrameWidth`.
constexpr qreal markRingLine = 0.19;
constexpr qreal gapShare = 0.194; // of the ring's circumference, centred on its rightmost point
constexpr qreal barSpacing = 0.16;
constexpr qreal barWidth = 1;
constexpr qreal barHeight = 0.59;
constexpr qreal barRadius = 0.1;
constexpr qreal width = ringFrameWidth + barSpacing + barWidth;

} // namespace

QSizeF Mark::frame() const
{
    return {width * size, size};
}

void Mark::paint(QPainter &painter, QPointF topLeft) const
{
    const qreal s = size;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(topLeft);

    const QRectF ring(QPointF((ringFrameWidth - ringDiameter) / 2 * s, (1 - ringDiameter) / 2 * s),
                      QSizeF(ringDiameter * s, ringDiameter * s));
    // 0.194 × 360 = 69.84°, so the arc starts at 34.92° and sweeps 290.16° counter-clockwise,
    // leaving equal halves of the gap above and below the rightmost point.
    const qreal gapDegrees = gapShare * 360;
    QPainterPath arc;
    arc.arcMoveTo(ring, gapDegrees / 2);
    arc.arcTo(ring, gapDegrees / 2, 360 - gapDegrees);
    QPen pen(color, markRingLine * s);
    pen.setCapStyle(Qt::RoundCap);
    painter.strokePath(arc, pen);

    const QRectF bar(QPointF((ringFrameWidth + barSpacing) * s, (1 - barHeight) / 2 * s),
                     QSizeF(barWidth * s, barHeight * s));
    painter.fillPath(Shapes::rounded(bar, barRadius * s), color);
    painter.restore();
}
