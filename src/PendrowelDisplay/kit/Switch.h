#pragma once

#include <functional>

#include <QAbstractButton>
#include <QVariantAnimation>

#include "FocusRing.h"

// The labelled switch: a 40 × 24 capsule whose knob sits right when on. It shows a value owned
// elsewhere: a click hands the opposite value to the bound setter and changes nothing itself; the
// owner's new value comes back through setOn, and the knob follows with a short ease-out. The label
// is not drawn; it is the switch's accessible name. Disabled (from its parents too), it shows the
// off track with a muted knob and ignores clicks. Focused from the keyboard, it wears the kit's
// focus ring.
class Switch final : public QAbstractButton
{
    Q_OBJECT

public:
    using Setter = std::function<void(bool)>;

    Switch(const QString &label, bool on, Setter setOn, QWidget *parent = nullptr);

    // The bound value, as its owner now holds it.
    void setOn(bool on);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void nextCheckState() override;

private:
    Setter m_setter;
    QVariantAnimation m_knob; // 0 at the left end, 1 at the right
    FocusRing m_focusRing;
};
