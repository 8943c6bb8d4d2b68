#pragma once

#include <QAbstractButton>
#include <QPainterPath>

#include "FocusRing.h"

class QPainter;

// The base of the kit's buttons, which paint themselves: the label is the button's text (and so
// its accessible name), the whole shape takes clicks, transparent parts included, and while held
// down the button is drawn as one layer at a lower opacity; focused from the keyboard, it wears the
// kit's focus ring. Qt's own enabled state, which a button takes from its parents, decides whether
// it reacts to clicks.
class KitButton : public QAbstractButton
{
    Q_OBJECT

protected:
    KitButton(const QString &label, qreal pressedOpacity, QWidget *parent);

    // The area that takes clicks, in the button's coordinates.
    virtual QPainterPath hitShape() const = 0;

    // Draws the button as it looks when not held down.
    virtual void paintFace(QPainter &painter) const = 0;

    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    qreal m_pressedOpacity;
    FocusRing m_focusRing;
};
