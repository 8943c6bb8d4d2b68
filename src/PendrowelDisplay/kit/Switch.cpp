/*
 * Draws a two-state switch and passes clicks on as requests. A click ends in nextCheckState, which
 * calls the setter and leaves the checked state alone; setOn later changes that state and moves
 * the knob. The knob's place is the current value of an animation between 0 and 1, whose changes
 * ask for a repaint, and paintEvent turns that place into pixels.
 */
#include "Switch.h"

#include <QEasingCurve>
#include <QPainter>

#include "Shapes.h"
#include "Theme.h"

namespace {

constexpr QSize trackSize{40, 24};
constexpr qreal knobPadding = 2;
constexpr qreal knobDiameter = 20;
constexpr int knobTravelMs = 120;

// The standard ease-out timing curve, cubic-bezier(0, 0, 0.58, 1).
QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

qreal knobPlace(bool on)
{
    return on ? 1 : 0;
}

} // namespace

Switch::Switch(const QString &label, bool on, Setter setOn, QWidget *parent)
    : QAbstractButton(parent)
    , m_setter(std::move(setOn))
    , m_knob(this)
{
    setCheckable(true);
    setChecked(on);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_knob.setDuration(knobTravelMs);
    m_knob.setEasingCurve(easeOut());
    // Equal start and end values give the animation a current value before it has ever run, so the
    // first paint finds the knob at rest in its place.
    m_knob.setStartValue(knobPlace(on));
    m_knob.setEndValue(knobPlace(on));
    connect(&m_knob, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void Switch::setOn(bool on)
{
    if (on == isChecked()) {
        return;
    }
    setChecked(on);
    m_knob.stop();
    if (isVisible()) {
        // Starting from where the knob is now avoids a jump when the value changes in mid-slide:
        // switched off at 0.6, it runs from 0.6 to 0.
        m_knob.setStartValue(m_knob.currentValue());
        m_knob.setEndValue(knobPlace(on));
        m_knob.start();
    } else {
        // Nothing to watch: a picture drawn now shows the knob where the value puts it.
        m_knob.setStartValue(knobPlace(on));
        m_knob.setEndValue(knobPlace(on));
    }
    update();
}

QSize Switch::sizeHint() const
{
    return trackSize;
}

void Switch::nextCheckState()
{
    // The owner decides; its answer arrives through setOn.
    if (m_setter) {
        m_setter(!isChecked());
    }
}

void Switch::focusInEvent(QFocusEvent *event)
{
    m_focusRing.focusIn(*event);
    QAbstractButton::focusInEvent(event);
}

bool Switch::hitButton(const QPoint &pos) const
{
    // Testing against the capsule keeps the corners of the rectangle from taking clicks. The added
    // 0.5 tests the middle of a pixel: (0, 12) is tested at (0.5, 12.5).
    return Shapes::capsule(QRectF(QPointF(0, 0), QSizeF(trackSize)))
        .contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void Switch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    const QRectF track(QPointF(0, 0), QSizeF(trackSize));
    painter.fillPath(Shapes::capsule(track),
                     isChecked() && enabled ? Theme::blue : Theme::selected);

    // The travel is 40 - 20 - 2 * 2 = 16, so the knob's left edge goes from 2 when off to 18 when
    // on.
    const qreal travel = trackSize.width() - knobDiameter - 2 * knobPadding;
    const qreal left = knobPadding + travel * m_knob.currentValue().toReal();
    painter.setPen(Qt::NoPen);
    painter.setBrush(enabled ? Theme::white : Theme::muted);
    painter.drawEllipse(QRectF(left, knobPadding, knobDiameter, knobDiameter));
    m_focusRing.paint(painter, *this, Shapes::capsule(track));
}
