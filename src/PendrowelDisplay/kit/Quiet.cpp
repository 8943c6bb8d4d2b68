/*
 * Supplies the size, click area and face of a text-only button; `KitButton` does the rest. No
 * background is painted, so the padding shows only as space around the label.
 */
#include "Quiet.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "Theme.h"
#include "Typeface.h"

namespace {

constexpr qreal verticalPadding = 4;
constexpr qreal quietPressedOpacity = 0.6;

QFont quietLabelFont()
{
    return Typeface::font(QFont::Normal, 12);
}

} // namespace

Quiet::Quiet(const QString &label, QWidget *parent)
    : KitButton(label, quietPressedOpacity, parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Quiet::sizeHint() const
{
    const QFontMetricsF metrics(quietLabelFont());
    // A font 14.5 high gives 14.5 + 8 = 22.5, so 23.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))),
            static_cast<int>(std::ceil(metrics.height() + 2 * verticalPadding))};
}

QPainterPath Quiet::hitShape() const
{
    // The whole rectangle takes clicks, so the user need not hit the letters themselves.
    QPainterPath shape;
    shape.addRect(rect());
    return shape;
}

void Quiet::paintFace(QPainter &painter) const
{
    painter.setFont(quietLabelFont());
    painter.setPen(Theme::muted);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
