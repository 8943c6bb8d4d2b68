#pragma once

#include <cstdint>
#include <vector>

#include "platform/input/PointerEvents.h"

// Pointer events in memory: a trust switch, a count of the requests for trust, a log of what
// was posted, and a switch that makes every event fail to be made.
class SimPointerEvents final : public PointerEvents
{
public:
    struct Posted
    {
        Mouse kind = Mouse::moved;
        DisplayId display = 0;
        PointF point{};

        friend bool operator==(const Posted &, const Posted &) = default;
    };

    struct Scrolled
    {
        std::int32_t wheel1 = 0;
        std::int32_t wheel2 = 0;

        friend bool operator==(const Scrolled &, const Scrolled &) = default;
    };

    bool trusted = true;
    bool eventsFail = false;
    int trustAsked = 0;
    std::vector<Posted> mice;
    std::vector<Scrolled> scrolls;

    bool isTrusted() override { return trusted; }

    void askForTrust() override { ++trustAsked; }

    bool postMouse(Mouse kind, DisplayId display, PointF point) override
    {
        if (eventsFail) {
            return false;
        }
        mice.push_back({kind, display, point});
        return true;
    }

    bool postScroll(std::int32_t wheel1, std::int32_t wheel2) override
    {
        if (eventsFail) {
            return false;
        }
        scrolls.push_back({wheel1, wheel2});
        return true;
    }
};
