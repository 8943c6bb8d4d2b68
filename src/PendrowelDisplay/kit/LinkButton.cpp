/*
 * Draws a text button whose look lies entirely in its font and pen. The constructor stores the
 * underlined font on the widget, and `sizeHint` and `paintEvent` both read it back, so the
 * measured size and the drawn text agree.
 */
#include "LinkButton.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "Theme.h"
#include "Typeface.h"

namespace {

QFont labelFont()
{
    QFont font = Typeface::font(QFont::Normal, 12);
    font.setUnderline(true);
    return font;
}

} // namespace

LinkButton::LinkButton(const QString &label, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(label);
    setFont(labelFont());
    setCursor(Qt::PointingHandCursor);
    // Fixed in both directions, so the clickable area stays as small as the text.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounded up, since a width cut to whole points could clip the last letter.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))),
            static_cast<int>(std::ceil(metrics.height()))};
}

void LinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(Theme::text);
    if (isDown()) {
        painter.setOpacity(0.6);
    }
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
}
