#pragma once

#include "KitButton.h"

// A borderless text action in muted colour, 4 points of padding above and below. It has no
// disabled look; disabled, it ignores clicks.
class Quiet final : public KitButton
{
    Q_OBJECT

public:
    explicit Quiet(const QString &label, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    QPainterPath hitShape() const override;
    void paintFace(QPainter &painter) const override;
};
