#include <gtest/gtest.h>

#include "TolvoDisplayKit/PointerInjector.h"
#include "core/Clock.h"
#include "platform/display/X11Fixture.h"
#include "platform/input/X11PointerEvents.h"
#include "support/ProbeWindow.h"

namespace {

using Event = ProbeWindow::Event;
using Kind = ProbeWindow::Event::Kind;

// The car's touches on a display of 640 × 366 points, whose monitor is 1280 × 732 pixels at
// x = 1920: the fraction 0.25 is at 1 + 0.25 × 638 = 160.5 points, pixel 1920 + 321.
TEST_F(X11Fixture, TouchesAndScrollsReachAWindowOnTheDisplay)
{
    const auto display = make(640, 366);
    ProbeWindow window({1920, 0, 1280, 732}, 0x000000);
    X11PointerEvents events(*server);
    SystemClock clock;
    ASSERT_TRUE(PointerInjector::isAllowed(events));
    PointerInjector injector({*server, events, clock}, display->displayID());

    EXPECT_EQ(injector.touch("down", 0.25, 0.5), (PointF{1120.5, 183}));
    injector.touch("move", 0.75, 0.5);
    injector.touch("up", 0.75, 0.5);
    injector.scroll(0, -0.1); // 36 points down: one click, 6 kept

    EXPECT_EQ(window.nextEvent(), (Event{Kind::motion, 0, {2241, 366}, 0}));
    EXPECT_EQ(window.nextEvent(), (Event{Kind::press, 1, {2241, 366}, 0}));
    EXPECT_EQ(window.nextEvent(), (Event{Kind::motion, 0, {2879, 366}, ProbeWindow::held(1)}));
    EXPECT_EQ(window.nextEvent(), (Event{Kind::release, 1, {2879, 366}, ProbeWindow::held(1)}));
    EXPECT_EQ(window.nextEvent(), (Event{Kind::press, 5, {2879, 366}, 0}));
    EXPECT_EQ(window.nextEvent(), (Event{Kind::release, 5, {2879, 366}, ProbeWindow::held(5)}));
}

} // namespace
