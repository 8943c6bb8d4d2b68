/*
 * Paints the test picture in two layers, a backdrop that depends only on the size and a moment
 * layer with dots, clock and bar code on top. A full draw paints both with the caller's painter,
 * while a paint event copies the backdrop from a cached image and paints only the moment afresh.
 * The layout helpers and stored clicks are in points; the widget's own methods convert to and from
 * its pixels. A timed redraw invalidates just the clock and bar areas, a click the whole view.
 */
#include "TestPictureView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QDateTime>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {

constexpr int fillerRepeats = 60;
constexpr int barColumns = 26; // a white one, a black one, then 24 bits
constexpr int barBits = 24;
constexpr double barShareOfHeight = 0.03;
constexpr double lowestBar = 16;
constexpr double dotDiameter = 28;
const QColor dotGreen(0x34, 0xC7, 0x59); // the system green of the original picture

QString fillerText()
{
    return QStringLiteral("The quick brown fox jumps over the lazy dog. 0123456789  ")
        .repeated(fillerRepeats);
}

QFont titleFont()
{
    // A fixed-pitch face, so that the digits of the running clock keep their places.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(40);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont fillerFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(13);
    return font;
}

// Rounded to whole points with a floor: a height of 1080 gives 32.4 and so 32, while 400 gives 12
// and is raised to 16.
double barHeight(QSizeF size)
{
    return std::max(lowestBar, static_cast<double>(std::lround(barShareOfHeight * size.height())));
}

// Both the drawing of the clock and its invalidation use this area, so they move together when it
// changes.
QRectF titleArea(QSizeF size)
{
    return {40, 36, std::max(0.0, size.width() - 40), 60};
}

QRectF barArea(QSizeF size)
{
    const double bar = barHeight(size);
    return {0, size.height() - bar, size.width(), bar};
}

// Only white columns are painted, so the ground must already be black. Column 1 stays black after
// the white column 0, and the bits follow from column 2, highest first: a value of 5 lights
// columns 23 and 25.
void drawBarCode(QPainter &painter, QSizeF size, std::int64_t milliseconds)
{
    // Keeping the low 24 bits makes the code repeat every 16,777,216 ms, about 4 hours 40 minutes.
    const auto bits = static_cast<std::uint32_t>(milliseconds) & ((1u << barBits) - 1);
    const double bar = barHeight(size);
    const double column = size.width() / barColumns;
    const double top = size.height() - bar;
    // Each white column is one point wider than a column, so that no seam shows between two.
    const auto whiteColumn = [&](int index) {
        painter.fillRect(QRectF(index * column, top, column + 1, bar), Qt::white);
    };
    whiteColumn(0);
    for (int k = 0; k < barBits; ++k) {
        if (bits & (1u << (barBits - 1 - k))) {
            whiteColumn(2 + k);
        }
    }
}

} // namespace

TestPictureView::TestPictureView(const Clock &clock, double pixelsPerPoint, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_pixelsPerPoint(pixelsPerPoint)
    , m_filler(fillerText())
{
    setAttribute(Qt::WA_OpaquePaintEvent); // every pixel is drawn anew
}

void TestPictureView::setOnClick(ClickHandler handler)
{
    m_onClick = std::move(handler);
}

void TestPictureView::draw(QPainter &painter, QSizeF size, SystemTime now) const
{
    drawBackdrop(painter, size);
    drawMoment(painter, size, now);
}

void TestPictureView::drawBackdrop(QPainter &painter, QSizeF size) const
{
    painter.fillRect(QRectF(QPointF(), size), Qt::black);
    const QRectF fillerArea(40, 110, size.width() - 80, size.height() - 200);
    // A view at most 80 points wide or 200 high leaves no room, and the filler is skipped.
    if (fillerArea.isValid()) {
        // The clip must not outlast the filler, because draw() goes on to paint the moment with
        // the same painter.
        painter.save();
        painter.setPen(Qt::white);
        painter.setClipRect(fillerArea);
        painter.setFont(fillerFont());
        painter.drawText(fillerArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_filler);
        painter.restore();
    }
}

void TestPictureView::drawMoment(QPainter &painter, QSizeF size, SystemTime now) const
{
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotGreen);
    // Each dot is centred on its click: one at 100,100 spans 86 to 114 both ways. Dots come first,
    // so the clock and the bars stay readable over them.
    for (const QPointF &click : m_clicks) {
        painter.drawEllipse(QRectF(click.x() - dotDiameter / 2,
                                   click.y() - dotDiameter / 2,
                                   dotDiameter,
                                   dotDiameter));
    }
    painter.restore();

    painter.setPen(Qt::white);
    painter.setFont(titleFont());
    const QString clock =
        QDateTime::fromMSecsSinceEpoch(milliseconds).toString(QStringLiteral("HH:mm:ss.zzz"));
    painter.drawText(titleArea(size),
                     Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("Pendrowel Display  ") + clock);

    drawBarCode(painter, size, milliseconds);
}

void TestPictureView::redrawMoment()
{
    const QSizeF points = QSizeF(size()) / m_pixelsPerPoint;
    // The dots need no place here, as they change only on a click, which repaints everything.
    for (const QRectF &area : {titleArea(points), barArea(points)}) {
        const QRectF pixels(area.topLeft() * m_pixelsPerPoint, area.size() * m_pixelsPerPoint);
        // Rounding outwards takes in the pixels an area covers only partly when the scale is
        // fractional.
        update(pixels.toAlignedRect());
    }
}

// Only the moment changes from frame to frame: the backdrop is drawn once per size and copied,
// which keeps the text layout off every frame.
void TestPictureView::paintEvent(QPaintEvent *event)
{
    // Also true on the first paint, when the image is still null. Scale and filler never change
    // after construction, so the size alone decides whether the image is stale.
    if (m_backdrop.size() != size()) {
        m_backdrop = QImage(size(), QImage::Format_RGB32);
        QPainter backdrop(&m_backdrop);
        backdrop.scale(m_pixelsPerPoint, m_pixelsPerPoint);
        drawBackdrop(backdrop, QSizeF(size()) / m_pixelsPerPoint);
    }
    QPainter painter(this);
    for (const QRect &area : event->region()) {
        painter.drawImage(area, m_backdrop, area);
    }
    // The scale is set only after the copy, because the backdrop is already in pixels and would
    // otherwise be enlarged twice.
    painter.scale(m_pixelsPerPoint, m_pixelsPerPoint);
    drawMoment(painter, QSizeF(size()) / m_pixelsPerPoint, m_clock.wallNow());
}

void TestPictureView::mousePressEvent(QMouseEvent *event)
{
    const QPointF point = event->position() / m_pixelsPerPoint;
    m_clicks.push_back(point);
    if (m_clicks.size() > maxClicks) {
        m_clicks.pop_front();
    }
    update();
    // Called last, so the handler already finds this click in clicks().
    if (m_onClick) {
        m_onClick(point);
    }
}
