/*
 * Draws a compact bordered button whose fixed width follows its label. The size hint and the
 * painting take the same font from labelFont(), so the label fits the width measured for it, and
 * the hit shape has the same corner radius as the border.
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

constexpr int buttonHeight = 30;
constexpr qreal sidePadding = 11;
constexpr qreal cornerRadius = 8;
constexpr qreal pressedOpacity = 0.7;

QFont labelFont()
{
    return Typeface::font(QFont::Medium, 12);
}

} // namespace

Outline::Outline(const QString &label, QWidget *parent)
    : KitButton(label, pressedOpacity, parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Outline::sizeHint() const
{
    const qreal labelWidth = QFontMetricsF(labelFont()).horizontalAdvance(text());
    // Rounded up so the label is not cut: a label 50.2 wide gives 50.2 + 22 = 72.2, so 73.
    return {static_cast<int>(std::ceil(labelWidth + 2 * sidePadding)), buttonHeight};
}

QPainterPath Outline::hitShape() const
{
    return Shapes::rounded(rect(), cornerRadius);
}

void Outline::paintFace(QPainter &painter) const
{
    Border::paint(painter, rect(), cornerRadius, Theme::outline);
    painter.setFont(labelFont());
    painter.setPen(Theme::text);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
