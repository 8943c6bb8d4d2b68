#include <gtest/gtest.h>

#include "X11Fixture.h"
#include "platform/display/X11Layout.h"

#include <X11/Xlib.h>

namespace {

// The test's X server as the layout sees it, except that it refuses every monitor set once
// `refuseMonitors` is on, as a server short of memory would.
class RefusingScreen final : public X11Screen
{
public:
    RefusingScreen()
        : X11Screen(XDisplayPtr(XOpenDisplay(nullptr)))
    {}

    bool setMonitor(const ScreenMonitor &monitor) override
    {
        return !refuseMonitors && X11Screen::setMonitor(monitor);
    }

    bool refuseMonitors = false;
};

VirtualDisplayDescriptor descriptor()
{
    return {.name = "Pendrowel Display",
            .maxPixelsWide = 3840,
            .maxPixelsHigh = 2400,
            .widthMm = 330,
            .heightMm = 206};
}

// A new size is a new monitor: the old one goes first. When the server then refuses the new one
// (and the old one again), the display is gone as if another client had removed it.
TEST_F(X11Fixture, ADisplayLostOnTheWayToANewSizeIsReportedRemoved)
{
    auto owned = std::make_unique<RefusingScreen>();
    RefusingScreen &screen = *owned;
    X11Layout layout({.pointScale = 2}, std::move(owned));
    int removals = 0;
    const auto id = layout.add(descriptor(), [&] { ++removals; });
    ASSERT_TRUE(id);
    const std::string name = screen.atomName(*id);
    ASSERT_TRUE(layout.resize(*id, {1280, 800}));
    ASSERT_TRUE(desktop.monitor(name));

    screen.refuseMonitors = true;
    EXPECT_FALSE(layout.resize(*id, {1000, 600}));
    EXPECT_EQ(removals, 1);
    EXPECT_FALSE(desktop.monitor(name));

    screen.refuseMonitors = false;
    EXPECT_FALSE(layout.resize(*id, {1280, 800})) << "gone for good";
    EXPECT_FALSE(desktop.monitor(name));
    EXPECT_EQ(removals, 1);
}

} // namespace
