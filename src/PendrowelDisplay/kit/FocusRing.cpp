#include "FocusRing.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QWidget>

#include "Theme.h"

namespace {

constexpr qreal ringWidth = 2;

} // namespace

void FocusRing::focusIn(const QFocusEvent &event)
{
    switch (event.reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        m_byKey = true;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break; // the focus comes back as it came
    default:
        m_byKey = false;
        break;
    }
}

void FocusRing::paint(QPainter &painter, const QWidget &widget, const QPainterPath &shape) const
{
    if (!m_byKey || !widget.hasFocus()) {
        return;
    }
    // The inner half of a line twice as wide as the ring, centred on the edge: the whole ring
    // inside the widget, whatever the shape's corners.
    QPainterPathStroker stroker;
    stroker.setWidth(2 * ringWidth);
    painter.fillPath(stroker.createStroke(shape).intersected(shape), Theme::accent);
}
