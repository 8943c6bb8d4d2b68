#include "ScreenGlyph.h"

#include <QPainter>

#include "Shapes.h"
#include "Theme.h"

namespace {

constexpr QSize frame{64, 40};
constexpr QSizeF picture{44, 24};
constexpr qreal outlineRadius = 7;
constexpr qreal pictureRadius = 3;
constexpr qreal strokeWidth = 2;
// Qt counts dashes in pen widths: 5 points drawn, 4 left out.
constexpr qreal dashDrawn = 5 / strokeWidth;
constexpr qreal dashGap = 4 / strokeWidth;

} // namespace

ScreenGlyph::ScreenGlyph(Look look, QWidget *parent)
    : QWidget(parent)
    , m_look(look)
{
    setFixedSize(frame);
}

void ScreenGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is centred on the outline, so the outline sits half a stroke inside the frame.
    const QRectF outline = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPen pen(m_look == Look::waiting ? Theme::text : Theme::dim, strokeWidth);
    if (m_look == Look::empty) {
        pen.setDashPattern({dashDrawn, dashGap});
    }
    painter.strokePath(Shapes::rounded(outline, outlineRadius), pen);
    if (m_look == Look::waiting) {
        QRectF inner(QPointF(), picture);
        inner.moveCenter(QRectF(rect()).center());
        painter.fillPath(Shapes::rounded(inner, pictureRadius), Theme::control);
    }
}
