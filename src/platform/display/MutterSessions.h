#pragma once

#include <cstdint>
#include <string>

#include "MutterBus.h"
#include "core/Refusable.h"

struct MutterEvents;

// The compositor's sessions behind one of our virtual monitors: a remote-desktop session, a
// screen-cast session tied to it, and a virtual stream (RecordVirtual) in that, started. The
// remote-desktop session carries the pointer events for the monitor; stopping it ends both.
// Calls block until the compositor replies.
struct MutterSessions
{
    std::string remoteSession{};
    std::string stream{};
    std::uint32_t node = 0; // the stream's PipeWire node

    // Waits for the stream's node (`events` hears of it). Refused when the compositor refuses a
    // step or the node does not come; what was made is stopped then.
    static Refusable<MutterSessions> create(MutterBus &bus, MutterEvents &events);

    MutterBus::Reply call(MutterBus &bus, const char *method, GVariant *parameters) const;
    void stop(MutterBus &bus) const;

    // Pointer events in the monitor's own pixels. False when they could not be sent.
    bool pointerMotion(MutterBus &bus, double x, double y) const;
    bool pointerButton(MutterBus &bus, bool pressed) const;
    // Wheel steps: positive down (or right).
    bool pointerAxis(MutterBus &bus, int verticalSteps, int horizontalSteps) const;
};
