#pragma once

#include "KitButton.h"

// A secondary action: the label in text colour inside a 1-point outline, 30 high and as wide as
// the label with 11 points on each side. It has no disabled look; disabled, it ignores clicks.
class Outline final : public KitButton
{
    Q_OBJECT

public:
    explicit Outline(const QString &label, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    QPainterPath hitShape() const override;
    void paintFace(QPainter &painter) const override;
};
