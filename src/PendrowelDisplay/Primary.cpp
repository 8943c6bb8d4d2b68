/*
 * Draws a large button that expands to the width its layout gives it, either filled or bordered.
 * Measuring and painting share labelFont(), and the disabled look overrides the filled one.
 */
#include "Primary.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "Border.h"
#include "Shapes.h"
#include "Theme.h"
#include "Typeface.h"

namespace {

constexpr int buttonHeight = 46;
constexpr qreal cornerRadius = 10;
constexpr qreal pressedOpacity = 0.85;

QFont labelFont()
{
    return Typeface::font(QFont::DemiBold, 15);
}

} // namespace

Primary::Primary(const QString &label, bool filled, QWidget *parent)
    : KitButton(label, pressedOpacity, parent)
    , m_filled(filled)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize Primary::sizeHint() const
{
    const qreal labelWidth = QFontMetricsF(labelFont()).horizontalAdvance(text());
    return {static_cast<int>(std::ceil(labelWidth)), buttonHeight};
}

// A minimum width of zero lets a layout make the button narrower than its label; only the height
// is held.
QSize Primary::minimumSizeHint() const
{
    return {0, buttonHeight};
}

QPainterPath Primary::hitShape() const
{
    return Shapes::rounded(rect(), cornerRadius);
}

void Primary::paintFace(QPainter &painter) const
{
    const bool enabled = isEnabled();
    // Three faces: enabled and unfilled is a border over the control colour, enabled and filled is
    // white with ink text, and disabled is the control colour with muted text, filled or not.
    if (enabled && !m_filled) {
        Border::paint(painter, rect(), cornerRadius, Theme::outline, Theme::control);
    } else {
        painter.fillPath(hitShape(), enabled ? Theme::white : Theme::control);
    }
    painter.setFont(labelFont());
    painter.setPen(!enabled ? Theme::muted : m_filled ? Theme::ink : Theme::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
