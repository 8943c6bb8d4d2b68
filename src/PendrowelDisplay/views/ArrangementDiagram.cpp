/*
 * Draws a centred row of rounded, labelled boxes. boxesFor turns the lid state and the car's side
 * into an order of boxes, setBoxes keeps an order and asks for a repaint only when it differs, and
 * paintEvent works out the positions afresh from the widget's current size. Until a box has been
 * set, nothing is drawn.
 */
#include "ArrangementDiagram.h"

#include <QPainter>

#include "MenuTexts.h"
#include "PendrowelDisplay/kit/Shapes.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/kit/Typeface.h"
#include "PendrowelDisplay/model/ModelTexts.h"

namespace {

constexpr int bandHeight = 74;
constexpr qreal boxSpacing = 6;
constexpr qreal cornerRadius = 6;
constexpr QSizeF carSize{118, 68};
constexpr QSizeF macSize{84, 54};

QSizeF sizeOf(ArrangementDiagram::Box box)
{
    return box == ArrangementDiagram::Box::car ? carSize : macSize;
}

void paintBox(QPainter &painter, ArrangementDiagram::Box box, const QRectF &frame)
{
    const bool car = box == ArrangementDiagram::Box::car;
    painter.fillPath(Shapes::rounded(frame, cornerRadius), car ? Theme::blue : Theme::control);
    painter.setFont(Typeface::font(car ? QFont::DemiBold : QFont::Normal, 11));
    painter.setPen(car ? Theme::white : Theme::muted);
    painter.drawText(frame,
                     Qt::AlignCenter,
                     car ? qText(menuTexts::carBox) : qText(menuTexts::computerBox));
}

} // namespace

ArrangementDiagram::ArrangementDiagram(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(bandHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ArrangementDiagram::setBoxes(std::vector<Box> boxes)
{
    if (boxes != m_boxes) {
        m_boxes = std::move(boxes);
        update();
    }
}

// The closed lid wins over the side. The row knows only left and right, so "top" is drawn like
// "left", and "bottom" like "right", as is any other value.
std::vector<ArrangementDiagram::Box> ArrangementDiagram::boxesFor(bool lidClosed,
                                                                  const std::string &carSide)
{
    if (lidClosed) {
        return {Box::car};
    }
    if (carSide == modeltexts::sideLeft || carSide == modeltexts::sideTop) {
        return {Box::car, Box::mac};
    }
    return {Box::mac, Box::car};
}

void ArrangementDiagram::paintEvent(QPaintEvent *)
{
    if (m_boxes.empty()) {
        return;
    }
    // The size is unsigned, so the empty case has to be gone by now: zero minus one would wrap to
    // a huge number. For both boxes the line is 6 + 118 + 84 = 208 wide.
    qreal lineWidth = boxSpacing * static_cast<qreal>(m_boxes.size() - 1);
    qreal lineHeight = 0;
    for (const Box box : m_boxes) {
        lineWidth += sizeOf(box).width();
        lineHeight = std::max(lineHeight, sizeOf(box).height());
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    qreal left = (width() - lineWidth) / 2;
    // With both boxes this is (74 + 68) / 2 = 71, so the car's box starts at 3 and the smaller one
    // at 17.
    const qreal bottom = (height() + lineHeight) / 2;
    for (const Box box : m_boxes) {
        const QSizeF size = sizeOf(box);
        paintBox(painter, box, QRectF(QPointF(left, bottom - size.height()), size));
        left += size.width() + boxSpacing;
    }
}
