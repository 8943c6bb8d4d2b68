#include "KitButton.h"

#include <cmath>

#include <QImage>
#include <QPainter>

KitButton::KitButton(const QString &label, qreal pressedOpacity, QWidget *parent)
    : QAbstractButton(parent)
    , m_pressedOpacity(pressedOpacity)
{
    setText(label);
}

void KitButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isDown()) {
        paintFace(painter);
        m_focusRing.paint(painter, *this, hitShape());
        return;
    }
    // Opacity applies to the finished face, not to each of its parts: a label drawn over its
    // background at 0.85 on top of a background at 0.85 would show the background through it.
    const qreal scale = painter.deviceTransform().m11();
    QImage layer(std::ceil(width() * scale),
                 std::ceil(height() * scale),
                 QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(scale);
    layer.fill(Qt::transparent);
    {
        QPainter face(&layer);
        face.setRenderHint(QPainter::Antialiasing);
        paintFace(face);
    }
    painter.setOpacity(m_pressedOpacity);
    painter.drawImage(QPointF(0, 0), layer);
    painter.setOpacity(1);
    m_focusRing.paint(painter, *this, hitShape());
}

void KitButton::focusInEvent(QFocusEvent *event)
{
    m_focusRing.focusIn(*event);
    QAbstractButton::focusInEvent(event);
}

bool KitButton::hitButton(const QPoint &pos) const
{
    return hitShape().contains(QPointF(pos) + QPointF(0.5, 0.5));
}
