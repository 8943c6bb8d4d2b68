#pragma once

#include <optional>
#include <string>

#include "PointerEvents.h"
#include "WheelAccumulator.h"
#include "platform/display/LayoutCache.h"
#include "platform/display/X11Screen.h"

// Pointer events through the X server's XTEST extension, on a connection of their own.
//
// X has no permission to ask for: any client may post events when the server offers XTEST.
// A point goes to the server in pixels, worked out from the display's bounds in points and its
// monitor's rectangle in pixels, both asked once per layout generation. The server keeps the
// pointer on the screen's CRTCs, so on an X server whose extra display has no CRTC behind it a move
// there ends on the edge of the nearest CRTC, over another display: the left button is pressed only
// where the pointer really arrived. Scrolls become clicks of the wheel buttons 4 and 5 (vertical)
// and 6 and 7 (horizontal).
class X11PointerEvents final : public PointerEvents
{
public:
    struct Options
    {
        std::string displayName{}; // empty: $DISPLAY
    };

    // The display server must work on the same X server.
    explicit X11PointerEvents(DisplayServer &displays);
    X11PointerEvents(DisplayServer &displays, Options options);
    ~X11PointerEvents() override;

    X11PointerEvents(const X11PointerEvents &) = delete;
    X11PointerEvents &operator=(const X11PointerEvents &) = delete;

    bool isTrusted() override;
    void askForTrust() override;
    bool postMouse(Mouse kind, DisplayId display, PointF point) override;
    bool postScroll(std::int32_t wheel1, std::int32_t wheel2) override;

private:
    struct Placement
    {
        RectF bounds{};
        std::optional<PixelRect> monitor{};
    };

    std::optional<PixelPoint> toPixels(DisplayId display, PointF point);
    void click(unsigned button, int times);

    DisplayServer &m_displays;
    XDisplayPtr m_display;
    LayoutCache<Placement> m_placement;
    bool m_hasXTest = false;
    WheelAccumulator m_vertical;
    WheelAccumulator m_horizontal;
};
