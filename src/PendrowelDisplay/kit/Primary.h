#pragma once

#include "KitButton.h"

// The main action of a view: a button as wide as its surroundings offer and 46 high, filled white
// with ink text, or outlined (`filled` false) in white on the control colour. Disabled, it shows
// muted text on the control colour without a border.
class Primary final : public KitButton
{
    Q_OBJECT

public:
    explicit Primary(const QString &label, bool filled, QWidget *parent = nullptr);

    bool filled() const { return m_filled; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QPainterPath hitShape() const override;
    void paintFace(QPainter &painter) const override;

private:
    bool m_filled;
};
