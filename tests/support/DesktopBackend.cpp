/*
 * Chooses the window system from the environment and builds the display, capture and pointer
 * services for it behind one interface. In both backends the capture and pointer services are
 * built on the display server, so the order of the members matters: what a member uses is declared
 * before it and destroyed after it.
 */
#include "DesktopBackend.h"

#include <cstdlib>
#include <stdexcept>

#include "BusConnectionCutter.h"
#include "harness/XvfbDesktop.h"
#include "platform/capture/MutterCaptureService.h"
#include "platform/capture/X11CaptureService.h"
#include "platform/display/MutterDisplayServer.h"
#include "platform/display/X11DisplayServer.h"
#include "platform/input/MutterPointerEvents.h"
#include "platform/input/X11PointerEvents.h"

namespace {

class X11Backend final : public DesktopBackend
{
public:
    X11Backend()
    {
        // The members exist by now, so the services are made before the desktop gets its layout
        // and the pointer its place.
        m_desktop.layOut(XvfbDesktop::Layout::whole);
        m_desktop.warpPointer({100, 100});
    }

    std::string name() const override { return "X11"; }

    DisplayServer &displays() override { return m_displays; }

    ScreenCaptureService &capture() override { return m_capture; }

    PointerEvents &pointer() override { return m_pointer; }

    void removeFromOutside(DisplayId display) override
    {
        m_desktop.deleteMonitor(m_displays.screenName(display));
    }

private:
    XvfbDesktop m_desktop;
    X11DisplayServer m_displays;
    X11CaptureService m_capture{m_displays};
    X11PointerEvents m_pointer{m_displays};
};

// The display server reaches the bus through a relay the test can cut.
class MutterBackend final : public DesktopBackend
{
public:
    std::string name() const override { return "Mutter"; }

    DisplayServer &displays() override { return m_displays; }

    ScreenCaptureService &capture() override { return m_capture; }

    PointerEvents &pointer() override { return m_pointer; }

    // The display asked for plays no part: the cut breaks every connection open through the relay.
    void removeFromOutside(DisplayId) override { m_cutter.cut(); }

private:
    BusConnectionCutter m_cutter;
    // Reads the relay's address while it is being built, so the cutter has to come first.
    MutterDisplayServer m_displays{{.busAddress = m_cutter.address()}};
    MutterCaptureService m_capture{m_displays};
    MutterPointerEvents m_pointer{m_displays};
};

} // namespace

std::string backendName()
{
    // Wayland is asked about first, so with both variables set the answer is "Mutter". Being set
    // is enough; the value is not looked at.
    if (std::getenv("WAYLAND_DISPLAY")) {
        return "Mutter";
    }
    if (std::getenv("DISPLAY")) {
        return "X11";
    }
    throw std::runtime_error("no window system: run through with-xvfb or with-mutter (ctest does)");
}

std::unique_ptr<DesktopBackend> DesktopBackend::fromEnvironment()
{
    if (backendName() == "Mutter") {
        return std::make_unique<MutterBackend>();
    }
    return std::make_unique<X11Backend>();
}
