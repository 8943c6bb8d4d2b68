/*
 * Paints a connection's strength as bars. setStrength() stores the value that paintEvent() colours
 * the bars by, and words it for assistive technology.
 */
#include "StrengthBars.h"

#include <algorithm>

#include <QPainter>

#include "MenuTexts.h"
#include "PendrowelDisplay/kit/Shapes.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "core/Placeholders.h"

namespace {

constexpr int barWidth = 4;
constexpr int barSpacing = 3;
constexpr int frameHeight = 18;
constexpr qreal strengthBarsCornerRadius = 1;

int barHeight(int bar)
{
    // Bars 1 to 4 are 6, 10, 14 and 18 high, the last filling frameHeight.
    return 4 * bar + 2;
}

} // namespace

StrengthBars::StrengthBars(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(most * barWidth + (most - 1) * barSpacing, frameHeight);
    // m_strength starts at -1, so 0 counts as a change here and the accessible name gets set.
    setStrength(0);
}

void StrengthBars::setStrength(int strength)
{
    strength = std::clamp(strength, 0, most);
    if (strength == m_strength) {
        return;
    }
    m_strength = strength;
    setAccessibleName(strength == 0 ? qText(menuTexts::notMeasured)
                                    : qText(fillIn(menuTexts::strengthOf,
                                                   {{"strength", std::to_string(strength)}})));
    update();
}

void StrengthBars::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor lit = m_strength < 3 ? Theme::amber : Theme::accent;
    for (int bar = 1; bar <= most; ++bar) {
        // Bars stand on the frame's bottom edge: bar 3 starts at x = 2 * 7 = 14 and y = 18 - 14 =
        // 4. At strength 2, bars 3 and 4 get the unlit colour.
        const QRectF shape((bar - 1) * (barWidth + barSpacing),
                           frameHeight - barHeight(bar),
                           barWidth,
                           barHeight(bar));
        painter.fillPath(Shapes::rounded(shape, strengthBarsCornerRadius),
                         m_strength < bar ? Theme::selected : lit);
    }
}
