/*
 * Draws a button that is only its muted label, with no border or background. Its fixed size comes
 * from the same font that paints it.
 */
#include "Quiet.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "Theme.h"
#include "Typeface.h"

namespace {

constexpr qreal verticalPadding = 4;
constexpr qreal pressedOpacity = 0.6;

QFont labelFont()
{
    return Typeface::font(QFont::Normal, 12);
}

} // namespace

Quiet::Quiet(const QString &label, QWidget *parent)
    : KitButton(label, pressedOpacity, parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Quiet::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))),
            static_cast<int>(std::ceil(metrics.height() + 2 * verticalPadding))};
}

// The whole rectangle takes the pointer, not just the letters.
QPainterPath Quiet::hitShape() const
{
    QPainterPath shape;
    shape.addRect(rect());
    return shape;
}

void Quiet::paintFace(QPainter &painter) const
{
    painter.setFont(labelFont());
    painter.setPen(Theme::muted);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
