#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QRectF>

#include "core/Timer.h"

class QScreen;
class QWidget;
class Scheduler;

// Keeps the menu's popup hanging under the tray icon, centred on it and inside the usable area of
// its screen, and exactly as tall as its content. The window system places a popup nowhere in
// particular and the content's height changes with the menu's state, so the placer corrects both
// whenever the popup shows, moves or resizes, the content changes or the screens change. Screen
// coordinates, y down. Main thread only.
class MenuPlacer final : public QObject
{
    Q_OBJECT

public:
    static constexpr qreal gap = 6; // between the icon and the window
    static constexpr qreal margin = 8; // from the edges of the usable area
    static constexpr qreal tolerance = 1; // smaller corrections are left undone
    static constexpr qreal shortestContent = 100; // an empty first layout; never fitted to
    static constexpr QSizeF largestIcon{200, 60}; // a larger rectangle is no tray icon

    // Where the window's top-left corner goes for an icon at `statusItem` in the usable area
    // `available`: under the icon with its top `gap` below it, or, with the icon below the middle
    // of the area (a bottom panel), over it with its bottom `gap` above it; centred on the icon,
    // `margin` inside the area's left and right edges, the right one winning when both cannot
    // hold. None with no icon or when the window is within `tolerance` of that place already.
    static std::optional<QPointF>
    place(const std::optional<QRectF> &statusItem, const QRectF &frame, const QRectF &available);

    // The window's frame for content `contentHeight` high: the height rounded up to a whole
    // point, the top edge kept. None while the content is `shortestContent` or shorter, or when
    // the window's height is within `tolerance` of it already.
    static std::optional<QRectF> fit(qreal contentHeight, const QRectF &frame);

    // What the window hangs from: the tray icon's rectangle when the tray gives one of an icon's
    // size; otherwise (trays that report no geometry) a rectangle of no width at the pointer's x
    // on the edge of `available` nearest the pointer.
    static QRectF anchor(const QRect &iconGeometry, const QPoint &pointer, const QRectF &available);

    // Watches `window`, whose child `content` fills it, and goes with the window. `iconGeometry`
    // gives the tray icon's rectangle as the tray reports it, empty when it reports none; without
    // it the window is only fitted, never placed. The icon is asked again at each correction, as
    // panels settle; the pointer, which stands in for an icon that reports no rectangle, is read
    // once per showing, so that the window stays put while the pointer moves into it. Delayed
    // corrections run on `main`.
    MenuPlacer(QWidget &window,
               QWidget &content,
               Scheduler &main,
               std::function<QRect()> iconGeometry);
    ~MenuPlacer() override;

    MenuPlacer(const MenuPlacer &) = delete;
    MenuPlacer &operator=(const MenuPlacer &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using Later = std::array<Timer, 3>;

    void placeNow();
    void fitNow();
    void fitGuarded();
    void fitSoon();
    // Places again 0.05, 0.4 and 1.5 s from now, replacing the corrections `later` still holds:
    // panels and screens settle over a while after a change.
    void placeLater(Later &later);
    void watchScreen(QScreen *screen);

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_content;
    Scheduler &m_main;
    std::function<QRect()> m_iconGeometry;
    std::optional<QPoint> m_pointerAtShowing; // none while hidden
    bool m_fitting = false;
    bool m_fitPending = false;
    Later m_afterShowing;
    Later m_afterScreens;
};
