/*
 * Draws a button whose font, padding, height and corners come from the `Look` given at
 * construction. `sizeHint`, `hitShape` and `paintFace` all read that stored copy, and its `filled`
 * flag decides both the click area and how a disabled button is shown.
 */
#include "SetupButton.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "Shapes.h"
#include "Theme.h"

namespace {

constexpr qreal setupButtonPressedOpacity = 0.8;
constexpr qreal disabledLabelOpacity = 0.45; // a bare label's only sign that it is disabled

} // namespace

SetupButton::SetupButton(const QString &label, Look look, QWidget *parent)
    : KitButton(label, setupButtonPressedOpacity, parent)
    , m_look(std::move(look))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SetupButton::sizeHint() const
{
    const QFontMetricsF metrics(m_look.font);
    // Zero or less means the font's line height, so a bare label takes no more room than its text.
    const qreal height = m_look.height > 0 ? m_look.height : metrics.height();
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 2 * m_look.sidePadding)),
            static_cast<int>(std::ceil(height))};
}

QPainterPath SetupButton::hitShape() const
{
    if (m_look.filled) {
        return Shapes::rounded(rect(), m_look.cornerRadius);
    }
    // A bare label has no visible corners, so its full rectangle takes clicks and `cornerRadius`
    // has no effect.
    QPainterPath shape;
    shape.addRect(rect());
    return shape;
}

void SetupButton::paintFace(QPainter &painter) const
{
    const bool enabled = isEnabled();
    QColor label = Theme::muted;
    if (m_look.filled) {
        painter.fillPath(hitShape(), enabled ? Theme::white : Theme::control);
        label = enabled ? Theme::ink : Theme::muted;
    } else if (!enabled) {
        // Without a background the label stays muted in both states, so opacity has to carry the
        // difference.
        painter.setOpacity(disabledLabelOpacity);
    }
    painter.setFont(m_look.font);
    painter.setPen(label);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
