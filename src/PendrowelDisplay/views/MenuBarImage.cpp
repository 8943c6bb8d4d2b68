/*
 * Paints a ring with a bar through its gap from vector shapes, at the size asked for. menuBarImage
 * wraps an engine in a QIcon and pairs it with a text; when a picture is wanted, pixmap makes a
 * clear canvas and hands it to paint, which fits the 22 × 18 space into the target and calls draw.
 * The one piece of state is the live flag, fixed at construction, so going live or idle takes a
 * new icon.
 */
#include "MenuBarImage.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include "MenuTexts.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/Theme.h"

namespace {

// In points, with the origin at the bottom-left corner and y up, angles counter-clockwise from
// the positive x axis.
constexpr QSizeF imageSize{22, 18};
constexpr QPointF ringCentre{9, 9};
constexpr qreal ringRadius = 6.9;
// The stroke covers 322 - 38 = 284 degrees, which leaves a gap of 76 degrees centred on the
// positive x axis, where the bar passes.
constexpr qreal ringFromDegrees = 38;
constexpr qreal ringToDegrees = 322;
constexpr qreal menuBarImageRingLine = 2.1;
constexpr qreal menuBarImageBarRadius = 1.3;
constexpr QRectF liveBar{7.2, 6.2, 13.6, 5.6};
constexpr QRectF idleBar{7.8, 6.8, 12.4, 4.4}; // stroked: its outer edge is the live bar's
constexpr qreal idleBarLine = 1.2;

void draw(QPainter &painter, bool live)
{
    const QRectF ring(ringCentre - QPointF(ringRadius, ringRadius),
                      QSizeF(2 * ringRadius, 2 * ringRadius));
    // Qt's arcs turn the other way in y-up coordinates: negative angles go counter-clockwise here.
    QPainterPath arc;
    arc.arcMoveTo(ring, -ringFromDegrees);
    // arcTo takes a start and a sweep, not an end angle: here -38 and -284.
    arc.arcTo(ring, -ringFromDegrees, -(ringToDegrees - ringFromDegrees));
    QPen ringPen(Theme::white, menuBarImageRingLine);
    ringPen.setCapStyle(Qt::RoundCap);
    painter.strokePath(arc, ringPen);

    QPainterPath bar;
    if (live) {
        bar.addRoundedRect(liveBar, menuBarImageBarRadius, menuBarImageBarRadius);
        painter.fillPath(bar, Theme::white);
    } else {
        bar.addRoundedRect(idleBar, menuBarImageBarRadius, menuBarImageBarRadius);
        painter.strokePath(bar, QPen(Theme::white, idleBarLine));
    }
}

// Draws the icon into any rectangle, keeping its proportions, centred.
class TrayIconEngine final : public QIconEngine
{
public:
    explicit TrayIconEngine(bool live)
        : m_live(live)
    {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        const QSizeF fitted = imageSize.scaled(QSizeF(rect.size()), Qt::KeepAspectRatio);
        const qreal scale = fitted.width() / imageSize.width();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The origin goes to the bottom-left corner of the fitted picture. In a 44 × 44 target the
        // fit is 44 × 36 at scale 2 and the origin lands on (0, 40), leaving 4 free above and
        // below; the negative y scale then makes y point up, as draw expects.
        painter->translate(QRectF(rect).center() - QPointF(fitted.width(), -fitted.height()) / 2);
        painter->scale(scale, -scale);
        draw(*painter, m_live);
        painter->restore();
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        // Fitting 24 × 24 gives 24 × 19.6, rounded to 24 × 20.
        return imageSize.scaled(QSizeF(size), Qt::KeepAspectRatio).toSize();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(actualSize(size, mode, state));
        // A new pixmap's contents are undefined, so it is cleared before the shapes go on.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, pixmap.rect(), mode, state);
        return pixmap;
    }

    QIconEngine *clone() const override { return new TrayIconEngine(m_live); }

private:
    bool m_live;
};

} // namespace

MenuBarImage menuBarImage(bool live)
{
    // The QIcon takes ownership of the engine.
    return {QIcon(new TrayIconEngine(live)),
            live ? qText(menuTexts::trayNameLive) : qText(menuTexts::appName)};
}
