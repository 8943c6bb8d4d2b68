#include <gtest/gtest.h>

#include "platform/display/X11Fixture.h"
#include "platform/input/X11PointerEvents.h"
#include "support/ProbeWindow.h"

namespace {

using Event = ProbeWindow::Event;
using Kind = ProbeWindow::Event::Kind;
using Mouse = PointerEvents::Mouse;

// A display of 640 × 366 points right of MAIN: its monitor is 1280 × 732 pixels at x = 1920,
// and its bounds are (960, 0, 640, 366) in points.
class X11Pointer : public X11Fixture
{
protected:
    explicit X11Pointer(XvfbDesktop::Layout layout = XvfbDesktop::Layout::whole)
        : X11Fixture(layout)
    {}

    std::unique_ptr<VirtualDisplay> display = make(640, 366);
    X11PointerEvents events{*server};
};

TEST_F(X11Pointer, MovesPressesDragsAndLiftsAtThePixelsOfThePoints)
{
    ProbeWindow window({1920, 0, 1280, 732}, 0x000000);
    const DisplayId id = display->displayID();
    ASSERT_TRUE(events.isTrusted());

    EXPECT_TRUE(events.postMouse(Mouse::moved, id, {1060, 50}));
    EXPECT_TRUE(events.postMouse(Mouse::leftDown, id, {1060, 50}));
    EXPECT_TRUE(events.postMouse(Mouse::leftDragged, id, {1110.4, 60.6}));
    EXPECT_TRUE(events.postMouse(Mouse::leftUp, id, {1110.4, 60.6}));

    EXPECT_EQ(window.nextEvent(), (Event{Kind::motion, 0, {2120, 100}, 0}));
    EXPECT_EQ(window.nextEvent(), (Event{Kind::press, 1, {2120, 100}, 0}));
    EXPECT_EQ(window.nextEvent(), (Event{Kind::motion, 0, {2221, 121}, ProbeWindow::held(1)}));
    EXPECT_EQ(window.nextEvent(), (Event{Kind::release, 1, {2221, 121}, ProbeWindow::held(1)}));
}

TEST_F(X11Pointer, ScrollsAreWheelClicksAtThePointerWithTheRestKept)
{
    ProbeWindow window({1920, 0, 1280, 732}, 0x000000);
    events.postMouse(Mouse::moved, display->displayID(), {1060, 50});
    ASSERT_EQ(window.nextEvent()->kind, Kind::motion);

    events.postScroll(70, 0); // two clicks up, 10 points kept
    events.postScroll(20, -30); // one more up; one left
    events.postScroll(-1, 30); // turning round drops the 0 left upward; one right

    std::vector<unsigned> pressed;
    for (int i = 0; i < 10; ++i) {
        const auto event = window.nextEvent();
        ASSERT_TRUE(event);
        EXPECT_EQ(event->at, (XvfbDesktop::Point{2120, 100}));
        if (event->kind == Kind::press) {
            pressed.push_back(event->button);
        }
    }
    EXPECT_EQ(pressed, (std::vector<unsigned>{4, 4, 4, 7, 6}));
}

// On an X server whose extra display has no CRTC behind it, as on real hardware, the pointer
// cannot go there; it stops on the edge of the main screen, where nothing may be clicked.
class X11ConfinedPointer : public X11Pointer, public testing::WithParamInterface<DesktopCase>
{
protected:
    X11ConfinedPointer()
        : X11Pointer(GetParam().layout)
    {}
};

TEST_P(X11ConfinedPointer, PressesNothingWhereThePointerCouldNotGo)
{
    ProbeWindow mainScreen(XvfbDesktop::mainRect, 0x000000);
    const DisplayId id = display->displayID();

    EXPECT_FALSE(events.postMouse(Mouse::leftDown, id, {1060, 50}));
    EXPECT_FALSE(events.postMouse(Mouse::leftUp, id, {1060, 50}));
    EXPECT_TRUE(events.postMouse(Mouse::moved, server->mainDisplay(), {100, 100}));

    std::vector<Event> seen;
    while (const auto event = mainScreen.nextEvent()) {
        seen.push_back(*event);
        if (event->at == XvfbDesktop::Point{200, 200}) {
            break;
        }
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().at, (XvfbDesktop::Point{200, 200}));
    EXPECT_TRUE(std::none_of(seen.begin(), seen.end(), [](const Event &event) {
        return event.kind != Kind::motion;
    })) << "only moves: the pointer went to the edge and back";
}

INSTANTIATE_TEST_SUITE_P(
    X11PointerEvents,
    X11ConfinedPointer,
    testing::Values(DesktopCase{"MainMonitorSet", XvfbDesktop::Layout::mainOnly},
                    DesktopCase{"RealDesktop", XvfbDesktop::Layout::realDesktop}),
    CaseName());

} // namespace
