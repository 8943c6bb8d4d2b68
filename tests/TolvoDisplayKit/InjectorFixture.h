#pragma once

#include <gtest/gtest.h>

#include "TolvoDisplayKit/PointerInjector.h"
#include "support/SimDisplayServer.h"
#include "support/SimPointerEvents.h"
#include "support/VirtualTime.h"

// An injector for a display of 1280 × 732 points at the origin, beside a main display, with the
// pointer on it; the events go to the simulated log, in virtual time.
class InjectorFixture : public testing::Test
{
protected:
    using Mouse = PointerEvents::Mouse;

    InjectorFixture() { sim.pointer = PointF{100, 100}; }

    PointerInjector::Platform platform() { return {sim, events, time}; }

    std::vector<Mouse> postedKinds() const
    {
        std::vector<Mouse> kinds;
        for (const auto &posted : events.mice) {
            kinds.push_back(posted.kind);
        }
        return kinds;
    }

    SimDisplayServer sim;
    SimPointerEvents events;
    VirtualTime time;
    DisplayId display = sim.addDisplay({0, 0, 1280, 732});
    DisplayId mainDisplay = sim.addDisplay({1280, 0, 1440, 900}, true);
    PointerInjector injector{platform(), display};
};
