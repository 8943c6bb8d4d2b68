#pragma once

class QFocusEvent;
class QPainter;
class QPainterPath;
class QWidget;

// The kit's keyboard focus ring: while its widget holds the focus and it came there from the
// keyboard (Tab, not a click), a 2-point accent line just inside the edge of the widget's shape,
// drawn over what is there, so that a keyboard user sees where Tab went. A widget keeps one and
// tells it of each focus it gains.
class FocusRing
{
public:
    void focusIn(const QFocusEvent &event);

    void paint(QPainter &painter, const QWidget &widget, const QPainterPath &shape) const;

private:
    bool m_byKey = false;
};
