/*
 * Paints one sidebar tab and reports clicks on it. The checked state, which the owner sets, picks
 * the fill, the text colour and the weight in paintEvent(). The focus ring learns of focus in
 * focusInEvent() and is painted with the same outline as the fill.
 */
#include "TabRow.h"

#include <QPainter>

#include "Glyph.h"
#include "PendrowelDisplay/kit/Shapes.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/kit/Typeface.h"

namespace {

constexpr int tabRowHeight = 36;
constexpr qreal tabRowSidePadding = 12;
constexpr qreal iconSide = 16;
constexpr qreal iconSpacing = 10;
constexpr qreal tabRowCornerRadius = 8;

} // namespace

TabRow::TabRow(SettingsTab tab, QWidget *parent)
    : QAbstractButton(parent)
    , m_tab(tab)
{
    setText(qText(title(tab)));
    setCheckable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TabRow::sizeHint() const
{
    // 24 + 16 + 10 + 100 = 150; the name is not measured, and the expanding policy lets the layout
    // make the row wider.
    return {static_cast<int>(2 * tabRowSidePadding + iconSide + iconSpacing) + 100, tabRowHeight};
}

void TabRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool chosen = isChecked();
    const QPainterPath background = Shapes::rounded(rect(), tabRowCornerRadius);
    if (chosen) {
        painter.fillPath(background, Theme::control);
    }
    const QColor foreground = chosen ? Theme::white : Theme::muted;
    qreal x = tabRowSidePadding;
    // A tab whose drawing does not decode shows its name alone.
    if (const TemplateImage *icon = Glyph::image(m_tab)) {
        icon->paint(painter, QRectF(x, (height() - iconSide) / 2, iconSide, iconSide), foreground);
        // The name starts at 12 + 16 + 10 = 38 after an icon and at 12 without one.
        x += iconSide + iconSpacing;
    }
    painter.setFont(Typeface::font(chosen ? QFont::DemiBold : QFont::Normal, 14));
    painter.setPen(foreground);
    painter.drawText(QRectF(x, 0, width() - x - tabRowSidePadding, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     text());
    // Painted last, so that it lies over the fill, icon and name.
    m_focusRing.paint(painter, *this, background);
}

void TabRow::focusInEvent(QFocusEvent *event)
{
    m_focusRing.focusIn(*event);
    QAbstractButton::focusInEvent(event);
}

bool TabRow::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

// The base class would toggle a checkable button on a click.
void TabRow::nextCheckState() {}
