/*
 * Animates a ring of fading spokes with a timer. Each tick moves `m_lead` one spoke on and asks
 * for a repaint, and `paintEvent` derives every spoke's opacity from its distance to `m_lead`. The
 * show and hide events start and stop the timer, so a hidden spinner causes no repaints.
 */
#include "Spinner.h"

#include <QPainter>

#include "Theme.h"

namespace {

constexpr int spinnerSide = 16;
constexpr int spokes = 12;
constexpr int turnMs = 1000;
constexpr qreal innerRadius = 3.5;
constexpr qreal outerRadius = 7;
constexpr qreal spokeWidth = 1.6;
constexpr qreal faintest = 0.25; // opacity of the spoke just behind the brightest

} // namespace

Spinner::Spinner(QWidget *parent)
    : Spinner(Theme::muted, parent)
{}

Spinner::Spinner(const QColor &colour, QWidget *parent)
    : QWidget(parent)
    , m_colour(colour)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Whole milliseconds: 1000 / 12 gives 83, so a turn takes about 996 ms.
    m_tick.setInterval(turnMs / spokes);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        m_lead = (m_lead + 1) % spokes;
        update();
    });
}

QSize Spinner::sizeHint() const
{
    return {spinnerSide, spinnerSide};
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(QRectF(rect()).center());
    QPen pen(m_colour, spokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    for (int spoke = 0; spoke < spokes; ++spoke) {
        // Spokes fade with their distance behind the brightest one.
        const int behind = (m_lead - spoke + spokes) % spokes;
        // Runs evenly from 1 at the lead to 0.25 at 11 steps behind. With the lead at 0, spoke 11
        // is 1 behind and gets about 0.93, while spoke 1 is 11 behind and gets 0.25.
        painter.setOpacity(1 - (1 - faintest) * behind / (spokes - 1));
        painter.setPen(pen);
        painter.drawLine(QPointF(0, -innerRadius), QPointF(0, -outerRadius));
        painter.rotate(360.0 / spokes);
    }
}

void Spinner::showEvent(QShowEvent *)
{
    m_tick.start();
}

void Spinner::hideEvent(QHideEvent *)
{
    // `m_lead` is kept, so the spinner resumes at the spoke where it stopped.
    m_tick.stop();
}
