/*
 * Draws the word mark from constants in its own units, turned into points by one factor fixed at
 * construction. `frame` gives the exact size, `sizeHint` rounds it up, and `paintEvent` scales the
 * ring, the letters and the badge by the same factor, so their proportions hold at any height.
 */
#include "Lockup.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "LogoGlyphs.h"
#include "Shapes.h"
#include "Theme.h"
#include "WordMarkOutlines.h"

namespace {

// In units of the word mark.
constexpr QSizeF frameUnits{174, 84};
// The ring and the badge are both centred at 42 units, half the frame's height: 10 + 64 / 2 and
// 17.2 + 49.6 / 2.
constexpr QRectF ringSquare{10, 10, 64, 64};
constexpr qreal ringLine = 15;
constexpr qreal ringDrawnDegrees = 290; // the gap of 70° is centred on the rightmost point
constexpr QRectF badge{90, 17.2, 84, 49.6};
constexpr qreal badgeRadius = 8;

QRectF scaled(const QRectF &rect, qreal unit)
{
    return {rect.topLeft() * unit, rect.size() * unit};
}

} // namespace

Lockup::Lockup(qreal height, QWidget *parent)
    : QWidget(parent)
    , m_unit(height / frameUnits.height())
{
    setAccessibleName(QStringLiteral("Pendrowel"));
    // Needs `m_unit`, which the initialiser list has already set. A height of 42 gives 0.5 points
    // per unit and a widget of 87 × 42.
    setFixedSize(sizeHint());
}

QSizeF Lockup::frame() const
{
    return frameUnits * m_unit;
}

QSize Lockup::sizeHint() const
{
    const QSizeF exact = frame();
    return {static_cast<int>(std::ceil(exact.width())),
            static_cast<int>(std::ceil(exact.height()))};
}

void Lockup::paintEvent(QPaintEvent *)
{
    const qreal u = m_unit;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF ring = scaled(ringSquare, u);
    // Qt counts angles counter-clockwise from the rightmost point: the arc runs from 35° to 325°,
    // leaving 35° open on either side of 0°. The round caps reach a little into that gap.
    const qreal startDegrees = (360 - ringDrawnDegrees) / 2;
    QPainterPath arc;
    arc.arcMoveTo(ring, startDegrees);
    arc.arcTo(ring, startDegrees, ringDrawnDegrees);
    QPen pen(Theme::white, ringLine * u);
    pen.setCapStyle(Qt::RoundCap);
    painter.strokePath(arc, pen);

    painter.fillPath(
        LogoGlyphs::path(WordMarkOutlines::whiteCommands, WordMarkOutlines::whiteNumbers, u),
        Theme::white);

    const QRectF badgeRect = scaled(badge, u);
    painter.fillPath(Shapes::rounded(badgeRect, badgeRadius * u), Theme::white);
    // The badge's letters are placed from the badge's own corner, so the origin moves there only
    // after everything measured from the frame is drawn.
    painter.translate(badgeRect.topLeft());
    painter.fillPath(
        LogoGlyphs::path(WordMarkOutlines::badgeCommands, WordMarkOutlines::badgeNumbers, u),
        Theme::ink);
}
