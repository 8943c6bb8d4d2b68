#pragma once

#include <cstdint>

#include "platform/display/DisplayServer.h"

// Pointer events posted into the window system as if they came from the user's own pointer.
// Main thread only.
class PointerEvents
{
public:
    enum class Mouse {
        leftDown,
        leftUp,
        moved,
        leftDragged,
    };

    virtual ~PointerEvents() = default;

    // Whether this process may post pointer events; asks nobody.
    virtual bool isTrusted() = 0;
    // Asks the owner to let this process post pointer events, where the window system asks.
    virtual void askForTrust() = 0;
    // Moves the pointer to a global point inside the display and, for a button, presses or
    // lifts the left button there. False when the event could not be made or did not land
    // there; a button is then only ever lifted, never pressed.
    virtual bool postMouse(Mouse kind, DisplayId display, PointF point) = 0;
    // One scroll by these distances in points, at the pointer: wheel 1 vertical (positive: up,
    // the content moves down), wheel 2 horizontal (positive: left). False when it could not be
    // made.
    virtual bool postScroll(std::int32_t wheel1, std::int32_t wheel2) = 0;
};
