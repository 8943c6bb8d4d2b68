#include <gtest/gtest.h>

#include "TolvoDisplayKit/VirtualDisplay.h"
#include "platform/display/MutterDisplayServer.h"
#include "platform/time/EventLoopScheduler.h"

namespace {

// Without the compositor on the bus nothing can be made and every query answers empty; the
// desktop's own test runs against a private compositor (tests/TolvoDisplayKit).
TEST(MutterDisplayServer, WithoutTheCompositorNothingIsThere)
{
    MutterDisplayServer server({.busAddress = "unix:path=/nonexistent/bus"});
    EventLoopScheduler scheduler;

    EXPECT_FALSE(server.virtualDisplaysSupported());
    EXPECT_FALSE(server.desktop());
    EXPECT_TRUE(server.onlineDisplays().empty());
    EXPECT_EQ(server.mainDisplay(), 0u);
    EXPECT_FALSE(server.beginConfiguration());
    EXPECT_FALSE(server.pointerLocation());
    EXPECT_FALSE(server.pointerCanReach({10, 10}));
    try {
        VirtualDisplay display({server, scheduler}, "Pendrowel Display", 1280, 732, 60.0, 1);
        ADD_FAILURE() << "made a display without a compositor";
    } catch (const VirtualDisplay::Failure &failure) {
        EXPECT_EQ(failure.kind(), VirtualDisplay::Failure::Kind::unavailable);
    }
}

} // namespace
