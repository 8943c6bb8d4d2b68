#pragma once

#include "PointerEvents.h"
#include "WheelAccumulator.h"

class MutterDisplayServer;

// Pointer events through the remote-desktop session of each of our virtual monitors on a GNOME
// compositor. The compositor asks nothing of a program outside a sandbox, so permission is
// always there. Events go only to our own displays, in the display's own pixels; a point
// elsewhere is refused, and the button is then only ever lifted. Scrolls become wheel steps of
// the accumulator's size, where our last motion put the pointer.
class MutterPointerEvents final : public PointerEvents
{
public:
    explicit MutterPointerEvents(MutterDisplayServer &displays);

    bool isTrusted() override;
    void askForTrust() override;
    bool postMouse(Mouse kind, DisplayId display, PointF point) override;
    bool postScroll(std::int32_t wheel1, std::int32_t wheel2) override;

private:
    MutterDisplayServer &m_displays;
    bool m_pressed = false;
    DisplayId m_pressedOn = 0; // the session that holds the button down
    WheelAccumulator m_vertical;
    WheelAccumulator m_horizontal;
};
