#pragma once

#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "TolvoDisplayKit/VirtualDisplay.h"
#include "harness/XvfbDesktop.h"
#include "platform/display/X11DisplayServer.h"
#include "platform/time/EventLoopScheduler.h"
#include "support/CaseName.h"
#include "support/ToolkitScreens.h"

// Each test starts from the same desktop: a main screen of 1920 × 1080 pixels at the origin
// (by default a primary monitor "MAIN" that a client set), the pointer on it, and nothing else a
// client set.
class X11Fixture : public testing::Test
{
protected:
    explicit X11Fixture(XvfbDesktop::Layout layout = XvfbDesktop::Layout::whole);

    VirtualDisplay::Platform platform() { return {*server, scheduler}; }

    std::unique_ptr<VirtualDisplay> make(std::int32_t pointsWide, std::int32_t pointsHigh);
    std::string monitorName(const VirtualDisplay &display);

    XvfbDesktop desktop;
    EventLoopScheduler scheduler;
    std::unique_ptr<X11DisplayServer> server;
};

struct DesktopCase
{
    std::string name;
    XvfbDesktop::Layout layout = XvfbDesktop::Layout::whole;

    friend void PrintTo(const DesktopCase &desktop, std::ostream *out) { *out << desktop.name; }
};

// The desktops a table runs on: the test desktop, where the pointer reaches every display, and a
// real desktop's layout, where it stays on the main screen.
std::vector<DesktopCase> desktopCases();

// A test of a table over desktopCases().
class X11Desktop : public X11Fixture, public testing::WithParamInterface<DesktopCase>
{
protected:
    X11Desktop()
        : X11Fixture(GetParam().layout)
    {}

    // Whether the server lets the pointer onto our displays.
    bool pointerReachesOurDisplays() const
    {
        return GetParam().layout == XvfbDesktop::Layout::whole;
    }
};
