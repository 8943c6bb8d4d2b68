/*
 * Gives every test a fresh simulated display server and clock with one built-in display already on
 * it. A virtual display from make() is built on that same server and clock, so a test can watch
 * and drive it through sim and time.
 */
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "TolvoDisplayKit/VirtualDisplay.h"
#include "support/SimDisplayServer.h"
#include "support/VirtualTime.h"

// A built-in main display of 1440 × 900 points at the origin, on the simulated server in
// virtual time.
class DisplayFixture : public testing::Test
{
protected:
    static constexpr RectF mainBounds{0, 0, 1440, 900};

    VirtualDisplay::Platform platform() { return {sim, time}; }

    std::unique_ptr<VirtualDisplay> make(std::int32_t pointsWide = 1280,
                                         std::int32_t pointsHigh = 732)
    {
        return std::make_unique<VirtualDisplay>(platform(),
                                                "Pendrowel Display",
                                                pointsWide,
                                                pointsHigh,
                                                60.0,
                                                1);
    }

    SimDisplayServer sim;
    VirtualTime time;
    // Has to stay declared after sim, which its initializer calls: members are initialized in
    // declaration order.
    DisplayId mainDisplay = sim.addDisplay(mainBounds, true, 0x0610);
};
