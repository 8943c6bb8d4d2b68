/*
 * Paints a circle of one colour that fills a widget of fixed size.
 */
#include "Dot.h"

#include <QPainter>

Dot::Dot(int diameter, const QColor &colour, QWidget *parent)
    : QWidget(parent)
    , m_colour(colour)
{
    setFixedSize(diameter, diameter);
}

void Dot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without a pen, no outline is drawn beyond the circle's edge, where the widget would clip it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour);
    painter.drawEllipse(QRectF(rect()));
}
