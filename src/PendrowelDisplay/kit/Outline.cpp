/*
 * Supplies the size, click area and face of an outlined button, while `KitButton` handles the
 * pressed state and focus ring. Measuring and drawing take their font from the same helper, so a
 * change to it keeps the label and its padding in step.
 */
#include "Outline.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "Border.h"
#include "Shapes.h"
#include "Theme.h"
#include "Typeface.h"

namespace {

constexpr int outlineHeight = 30;
constexpr qreal sidePadding = 11;
constexpr qreal outlineCornerRadius = 8;
constexpr qreal outlinePressedOpacity = 0.7;

QFont outlineLabelFont()
{
    return Typeface::font(QFont::Medium, 12);
}

} // namespace

Outline::Outline(const QString &label, QWidget *parent)
    : KitButton(label, outlinePressedOpacity, parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Outline::sizeHint() const
{
    const qreal labelWidth = QFontMetricsF(outlineLabelFont()).horizontalAdvance(text());
    // The width is rounded up after adding both paddings: a label 40.3 wide gives 62.3, so 63.
    return {static_cast<int>(std::ceil(labelWidth + 2 * sidePadding)), outlineHeight};
}

QPainterPath Outline::hitShape() const
{
    // The same radius as the border, so clicks on the cut-off corners miss.
    return Shapes::rounded(rect(), outlineCornerRadius);
}

void Outline::paintFace(QPainter &painter) const
{
    Border::paint(painter, rect(), outlineCornerRadius, Theme::outline);
    painter.setFont(outlineLabelFont());
    painter.setPen(Theme::text);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
