#include "Shapes.h"

#include <algorithm>

namespace {

// The continuous corner, in multiples of the radius measured from the corner point: it leaves
// each side `reach` from the corner and is made of three cubic curves (side to a point near the
// side, across the diagonal, on to the other side). Its middle passes where a circular corner's
// would, and the curvature grows gradually from the sides.
constexpr qreal reach = 1.528665;
constexpr qreal sideControlFar = 1.08849296;
constexpr qreal sideControlNear = 0.86840694;
constexpr qreal joinAlong = 0.63149379;
constexpr qreal joinAcross = 0.07491139;
constexpr qreal middleControlAlong = 0.37282383;
constexpr qreal middleControlAcross = 0.16905956;

// Appends one corner at `corner`, arriving along `in` (the unit direction of travel on the side
// before it) and leaving along `out`.
void addCorner(QPainterPath &path, QPointF corner, QPointF in, QPointF out, qreal r)
{
    // A point `along` before the corner on the incoming side, pulled `across` towards the inside.
    const auto at = [&](qreal along, qreal across) {
        return corner - in * (along * r) + out * (across * r);
    };
    // The same, mirrored onto the outgoing side.
    const auto mirrored = [&](qreal along, qreal across) {
        return corner + out * (along * r) - in * (across * r);
    };
    path.cubicTo(at(sideControlFar, 0), at(sideControlNear, 0), at(joinAlong, joinAcross));
    path.cubicTo(at(middleControlAlong, middleControlAcross),
                 mirrored(middleControlAlong, middleControlAcross),
                 mirrored(joinAlong, joinAcross));
    path.cubicTo(mirrored(sideControlNear, 0), mirrored(sideControlFar, 0), mirrored(reach, 0));
}

} // namespace

QPainterPath Shapes::rounded(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2 / reach);
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    const QPointF right{1, 0};
    const QPointF down{0, 1};
    path.moveTo(rect.left() + reach * r, rect.top());
    path.lineTo(rect.right() - reach * r, rect.top());
    addCorner(path, rect.topRight(), right, down, r);
    path.lineTo(rect.right(), rect.bottom() - reach * r);
    addCorner(path, rect.bottomRight(), down, -right, r);
    path.lineTo(rect.left() + reach * r, rect.bottom());
    addCorner(path, rect.bottomLeft(), -right, -down, r);
    path.lineTo(rect.left(), rect.top() + reach * r);
    addCorner(path, rect.topLeft(), -down, right, r);
    path.closeSubpath();
    return path;
}

QPainterPath Shapes::capsule(const QRectF &rect)
{
    const qreal r = std::min(rect.width(), rect.height()) / 2;
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    return path;
}
