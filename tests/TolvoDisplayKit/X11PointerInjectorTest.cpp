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
class X11Injector : public X11Desktop
{
protected:
    std::unique_ptr<VirtualDisplay> display = make(640, 366);
    X11PointerEvents events{*server};
    SystemClock clock;
    PointerInjector injector{{*server, events, clock}, display->displayID()};
};

TEST_P(X11Injector, TouchesAndScrollsReachAWindowOnTheDisplay)
{
    if (!pointerReachesOurDisplays()) {
        GTEST_SKIP() << "the pointer cannot go onto our display here";
    }
    ProbeWindow window({1920, 0, 1280, 732}, 0x000000);
    ASSERT_TRUE(PointerInjector::isAllowed(events));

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

// Where the server keeps the pointer off our display, a touch would move it to the main screen's
// edge: nothing may move or press it, and no touch counts as posted.
TEST_P(X11Injector, WhereThePointerCannotGoTouchesAreRefusedAndNothingMoves)
{
    if (pointerReachesOurDisplays()) {
        GTEST_SKIP() << "the pointer can go onto our display here";
    }
    ProbeWindow mainScreen(XvfbDesktop::mainRect, 0x000000);

    for (const char *kind : {"down", "move", "up"}) {
        EXPECT_FALSE(injector.touch(kind, 0.25, 0.5)) << kind;
    }
    injector.scroll(0, -0.1);
    injector.release();

    desktop.warpPointer({200, 200}); // a mark after everything the injector did
    EXPECT_EQ(mainScreen.nextEvent(), (Event{Kind::motion, 0, {200, 200}, 0}));
}

INSTANTIATE_TEST_SUITE_P(PointerInjector,
                         X11Injector,
                         testing::ValuesIn(desktopCases()),
                         CaseName());

} // namespace
