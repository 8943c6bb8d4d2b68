#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/DisplayServer.h"

// A display server in memory: an ordered table of displays with bounds, mirror sets, a main
// display, a pointer, and a log of warps and configuration steps, with switches for each refusal.
// New virtual displays go right of the rightmost display, top-aligned with the main one.
class SimDisplayServer final : public DisplayServer
{
public:
    struct Display
    {
        DisplayId id = 0;
        RectF bounds{};
        bool builtin = false;
        std::uint32_t vendor = 0;
        int mirrorSet = 0; // 0: none; displays with the same number mirror each other
        std::optional<VirtualDisplayDescriptor> descriptor{}; // ours only
        std::optional<DisplayMode> mode{}; // ours only
    };

    struct Faults
    {
        bool unsupported = false;
        bool refuseCreate = false;
        std::function<bool(const DisplayMode &)> refuseMode{};
        bool beginFails = false;
        bool completeFails = false;
    };

    SimDisplayServer();
    ~SimDisplayServer() override;

    Faults faults;
    std::optional<PointF> pointer = PointF{}; // empty: the pointer cannot be read
    std::vector<RectF> pointerArea; // where the pointer can go; empty: anywhere
    std::vector<PointF> warps;
    // "begin", "mirrorNone <id>", "setOrigin <id> <x> <y>", "complete", "cancel"
    std::vector<std::string> configurationLog;

    DisplayId addDisplay(RectF bounds, bool builtin = false, std::uint32_t vendor = 0);
    void setMain(DisplayId display);
    void mirror(DisplayId a, DisplayId b);
    const Display *display(DisplayId id) const;
    // Takes the display away as another program would, and reports it from another thread.
    void removeFromOutside(DisplayId display);
    // Only the report, from another thread, as often as a test likes.
    void reportRemoval(DisplayId display);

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
    std::optional<PointF> pointerLocation() override;
    bool pointerCanReach(PointF location) override;
    void warpPointer(PointF location) override;

private:
    class Handle;
    class Configuration;

    Display *find(DisplayId id);
    bool apply(DisplayId id, const DisplayMode &mode);
    void release(DisplayId id);

    std::vector<Display> m_displays; // in the server's order
    std::map<DisplayId, VirtualDisplayDescriptor> m_notShownYet;
    std::map<DisplayId, TerminationHandler> m_terminationHandlers;
    DisplayId m_main = 0;
    DisplayId m_nextId = 1;
    int m_nextMirrorSet = 1;
};

// A table case's faults when the server breaks nothing.
inline void noFault(SimDisplayServer::Faults &) {}
