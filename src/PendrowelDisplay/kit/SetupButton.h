#pragma once

#include <QFont>

#include "KitButton.h"

// The Set-up window's own buttons, plain ones outside the kit's styles: a label on a white
// rounded rectangle in ink (disabled: muted on the control colour), or a bare label in muted
// colour (disabled: faded).
class SetupButton final : public KitButton
{
    Q_OBJECT

public:
    struct Look
    {
        QFont font;
        bool filled = true;
        qreal sidePadding = 0;
        int height = 0; // zero: the label's own height
        qreal cornerRadius = 0;
    };

    SetupButton(const QString &label, Look look, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    QPainterPath hitShape() const override;
    void paintFace(QPainter &painter) const override;

private:
    Look m_look;
};
