/*
 * Supplies the size, click area and face of a wide button, while `KitButton` handles the pressed
 * state and focus ring. `paintFace` chooses background and label colours from two flags, the
 * widget's enabled state and `m_filled`, with the enabled state taking precedence.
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

constexpr int primaryHeight = 46;
constexpr qreal primaryCornerRadius = 10;
constexpr qreal primaryPressedOpacity = 0.85;

QFont primaryLabelFont()
{
    return Typeface::font(QFont::DemiBold, 15);
}

} // namespace

Primary::Primary(const QString &label, bool filled, QWidget *parent)
    : KitButton(label, primaryPressedOpacity, parent)
    , m_filled(filled)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize Primary::sizeHint() const
{
    const qreal labelWidth = QFontMetricsF(primaryLabelFont()).horizontalAdvance(text());
    return {static_cast<int>(std::ceil(labelWidth)), primaryHeight};
}

QSize Primary::minimumSizeHint() const
{
    // A minimum width of zero lets a layout make the button narrower than its label; the height
    // stays fixed.
    return {0, primaryHeight};
}

QPainterPath Primary::hitShape() const
{
    return Shapes::rounded(rect(), primaryCornerRadius);
}

void Primary::paintFace(QPainter &painter) const
{
    const bool enabled = isEnabled();
    // Only an enabled, unfilled button has a border. Disabled, both kinds take the other branch
    // and look the same.
    if (enabled && !m_filled) {
        Border::paint(painter, rect(), primaryCornerRadius, Theme::outline, Theme::control);
    } else {
        painter.fillPath(hitShape(), enabled ? Theme::white : Theme::control);
    }
    painter.setFont(primaryLabelFont());
    // Tests the disabled state first, so a filled button does not keep its ink label on the
    // control colour.
    painter.setPen(!enabled ? Theme::muted : m_filled ? Theme::ink : Theme::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
