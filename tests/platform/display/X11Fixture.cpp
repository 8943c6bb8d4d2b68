/*
 * Lays out the shared desktop for a test, then builds virtual displays on it and looks up their
 * monitor names through one display server.
 */
#include "X11Fixture.h"

X11Fixture::X11Fixture(XvfbDesktop::Layout layout)
{
    desktop.layOut(layout);
    desktop.warpPointer({100, 100});
    // Created last, so the server starts on a desktop whose monitors and pointer are already in
    // place.
    server = std::make_unique<X11DisplayServer>();
}

std::unique_ptr<VirtualDisplay> X11Fixture::make(std::int32_t pointsWide, std::int32_t pointsHigh)
{
    return std::make_unique<VirtualDisplay>(platform(),
                                            "Pendrowel Display",
                                            pointsWide,
                                            pointsHigh,
                                            60.0,
                                            1);
}

std::string X11Fixture::monitorName(const VirtualDisplay &display)
{
    return server->screenName(display.displayID());
}

std::vector<DesktopCase> desktopCases()
{
    return {{"TestDesktop", XvfbDesktop::Layout::whole},
            {"RealDesktop", XvfbDesktop::Layout::realDesktop}};
}
