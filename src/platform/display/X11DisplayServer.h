#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DisplayServer.h"
#include "LayoutCache.h"
#include "X11Screen.h"

class X11Layout;
class X11ScreenWatch;

// The displays of an X screen, through RandR 1.5 monitors.
//
// A virtual display is a monitor without an output beside the others, the screen grown to hold
// it. Its name carries this process's id (OwnMonitorName), so that a later start removes what a
// crashed run left behind. What X keeps nowhere (vendor, product, serial, refresh rate) stays in
// this object's registry.
//
// One point is `pointScale` pixels on every display, ours and the others alike: with the default
// of 2, a display of w × h points is a monitor of 2w × 2h pixels and "pixels = points × 2" holds
// everywhere, as on a HiDPI screen. A desktop at scale 1 may set 1.
//
// X coordinates cannot be negative, and room above or left of the others would mean moving what
// other clients made: a display asked to go there goes beside the others instead. Nothing but our
// own displays is ever moved.
//
// The server keeps the pointer on the screen's CRTCs. Xorg gives a monitor that a client set, as
// ours, no CRTC, so the pointer cannot go onto our displays there. Where the pointer can go is
// asked once per layout generation, as each touch asks it.
//
// Main thread only; removals are noticed through the Qt event loop.
class X11DisplayServer final : public DisplayServer
{
public:
    struct Options
    {
        std::string displayName{}; // empty: $DISPLAY
        PointScale pointScale{};
        // Outputs whose names start with one of these are built into the computer.
        std::vector<std::string> builtinConnectors{"eDP", "LVDS", "DSI"};
    };

    // Without an X server every query answers empty and nothing can be made.
    X11DisplayServer();
    explicit X11DisplayServer(Options options);
    ~X11DisplayServer() override;

    X11DisplayServer(const X11DisplayServer &) = delete;
    X11DisplayServer &operator=(const X11DisplayServer &) = delete;

    bool virtualDisplaysSupported() override;
    std::unique_ptr<VirtualDisplayHandle>
    createVirtualDisplay(const VirtualDisplayDescriptor &descriptor,
                         TerminationHandler onTerminated) override;
    std::vector<DisplayId> onlineDisplays() override;
    RectF bounds(DisplayId display) override;
    bool isInMirrorSet(DisplayId display) override;
    DisplayId mainDisplay() override;
    bool isBuiltin(DisplayId display) override;
    std::uint32_t vendorNumber(DisplayId display) override;
    std::string screenName(DisplayId display) override;
    std::unique_ptr<DisplayConfiguration> beginConfiguration() override;
    std::optional<std::uint64_t> layoutGeneration() override;
    std::optional<PointF> pointerLocation() override;
    bool pointerCanReach(PointF location) override;
    void warpPointer(PointF location) override;

private:
    std::shared_ptr<X11Layout> m_layout; // null without an X server with RandR 1.5
    LayoutCache<std::vector<PixelRect>> m_pointerArea; // the CRTCs
    std::unique_ptr<X11ScreenWatch> m_watch;
};
