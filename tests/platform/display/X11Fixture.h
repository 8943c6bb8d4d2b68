#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "TolvoDisplayKit/VirtualDisplay.h"
#include "core/Scheduler.h"
#include "platform/display/X11DisplayServer.h"
#include "support/XvfbDesktop.h"

class QScreen;

// Each test starts from the same desktop: a primary monitor "MAIN" of 1920 × 1080 pixels at the
// origin, and nothing else a client set.
class X11Fixture : public testing::Test
{
protected:
    explicit X11Fixture(XvfbDesktop::Framebuffer framebuffer = XvfbDesktop::Framebuffer::whole);

    VirtualDisplay::Platform platform() { return {*server, scheduler}; }

    std::unique_ptr<VirtualDisplay> make(std::int32_t pointsWide, std::int32_t pointsHigh);
    std::string monitorName(const VirtualDisplay &display);

    XvfbDesktop desktop;
    EventLoopScheduler scheduler;
    std::unique_ptr<X11DisplayServer> server;
};

// Runs the event loop until `done` holds, looking again whenever the toolkit's screens change;
// false when it still does not after a generous while.
bool waitForScreens(const std::function<bool()> &done);
// The toolkit's screen of that name, or null.
QScreen *screenNamed(const std::string &name);
