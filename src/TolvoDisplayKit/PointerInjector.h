#pragma once

#include <memory>
#include <optional>

#include "TouchKind.h"
#include "core/RateWindow.h"
#include "platform/display/DisplayServer.h"
#include "platform/display/LayoutCache.h"
#include "platform/input/PointerEvents.h"

class Clock;

// Turns the car's touches and scrolls, given as fractions of the picture, into pointer events
// inside one display: only while this process may post them, only inside the display's current
// bounds where the pointer can go (an X server keeps it off a display without a CRTC: events
// there would land on the edge of another screen), never while the display mirrors another (the
// car would click on the computer's own screen), and for at most 240 calls in any one-second
// window of the steady clock. The display's bounds and mirror state are asked once per layout
// generation, not on every touch. Main thread only.
class PointerInjector
{
public:
    struct Platform
    {
        DisplayServer &displays;
        PointerEvents &events;
        const Clock &clock;
    };

    static constexpr int callsPerWindow = 240;

    static bool isAllowed(PointerEvents &events);
    static void askForPermission(PointerEvents &events);
    // The injector for the display where this process may post pointer events; null where it
    // may not, after asking the owner for that permission.
    static std::unique_ptr<PointerInjector> create(Platform platform, DisplayId displayID);

    PointerInjector(Platform platform, DisplayId displayID);

    DisplayId displayID() const { return m_displayID; }

    // The global point the events went to; empty when refused. A held button is lifted even
    // where the pointer cannot go.
    std::optional<PointF> touch(TouchKind kind, double x, double y);
    void scroll(double dx, double dy);
    // Lifts a held button at the display's centre; nothing else is checked.
    void release();
    // After the display changed its size: lifts a held button and starts over as a new injector
    // would, without asking for the permission again.
    void restart();

private:
    struct Target
    {
        RectF bounds{};
        bool mirrored = false;
    };

    const Target &target();
    // Counts every call it is asked about, allowed or not.
    bool allowed();
    std::optional<PointF> point(double x, double y);
    void post(PointerEvents::Mouse kind, PointF at);

    Platform m_platform;
    DisplayId m_displayID;
    LayoutCache<Target> m_target;
    bool m_pressed = false;
    RateWindow m_calls{callsPerWindow, 1.0}; // on the uptime
};
