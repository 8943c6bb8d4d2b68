#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Geometry.h"

using DisplayId = std::uint32_t;

struct Chromaticity
{
    double x = 0;
    double y = 0;
};

struct DisplayMode
{
    std::int32_t pointsWide = 0;
    std::int32_t pointsHigh = 0;
    double refreshRate = 0;
};

// What a virtual display is made from. Every mode of a virtual display is HiDPI: the pixel
// maxima count `pixelsPerPoint` pixels per point, whatever the window system shows it at.
struct VirtualDisplayDescriptor
{
    static constexpr std::uint32_t pixelsPerPoint = 2;

    std::string name{};
    std::uint32_t vendorId = 0;
    std::uint32_t productId = 0;
    std::uint32_t serial = 0;
    std::uint32_t maxPixelsWide = 0;
    std::uint32_t maxPixelsHigh = 0;
    double widthMm = 0;
    double heightMm = 0;
    Chromaticity red{};
    Chromaticity green{};
    Chromaticity blue{};
    Chromaticity whitePoint{};

    std::uint32_t maxPointsWide() const { return maxPixelsWide / pixelsPerPoint; }

    std::uint32_t maxPointsHigh() const { return maxPixelsHigh / pixelsPerPoint; }

    // Whether the display can take this mode: a size of at least a point, within the maxima.
    bool allows(const DisplayMode &mode) const
    {
        return mode.pointsWide > 0 && mode.pointsHigh > 0
            && std::uint32_t(mode.pointsWide) <= maxPointsWide()
            && std::uint32_t(mode.pointsHigh) <= maxPointsHigh();
    }
};

// A display this program made. Releasing the handle removes the display.
class VirtualDisplayHandle
{
public:
    virtual ~VirtualDisplayHandle() = default;

    virtual DisplayId id() const = 0;
    // Gives the display its one mode. False: refused, and the previous mode stays.
    virtual bool apply(const DisplayMode &mode) = 0;
};

// One change of the display layout, made for this login session only (nothing is kept for the
// next one). Nothing changes before completeForSession(); an unfinished configuration is
// cancelled when it goes.
class DisplayConfiguration
{
public:
    virtual ~DisplayConfiguration() = default;

    // False: this display cannot be changed here.
    virtual bool mirrorNone(DisplayId display) = 0;
    virtual bool setOrigin(DisplayId display, std::int32_t x, std::int32_t y) = 0;
    virtual bool completeForSession() = 0;
    virtual void cancel() = 0;
};

// The window system's displays, in global points. Main thread only, except where a comment
// says otherwise. Queries about an unknown display answer empty, false or 0.
class DisplayServer
{
public:
    // Runs at most once, on any thread, when the window system removes the display.
    using TerminationHandler = std::function<void()>;

    virtual ~DisplayServer() = default;

    virtual bool virtualDisplaysSupported() = 0;
    // Null: refused. The display appears once a mode is applied.
    virtual std::unique_ptr<VirtualDisplayHandle>
    createVirtualDisplay(const VirtualDisplayDescriptor &descriptor,
                         TerminationHandler onTerminated) = 0;

    // In the window system's order.
    virtual std::vector<DisplayId> onlineDisplays() = 0;
    virtual RectF bounds(DisplayId display) = 0;
    virtual bool isInMirrorSet(DisplayId display) = 0;
    // 0 when no display is online.
    virtual DisplayId mainDisplay() = 0;
    virtual bool isBuiltin(DisplayId display) = 0;
    virtual std::uint32_t vendorNumber(DisplayId display) = 0;
    // The name the window system gives the display, as toolkits show it (QScreen::name()).
    virtual std::string screenName(DisplayId display) = 0;

    // Null: no configuration can be made now.
    virtual std::unique_ptr<DisplayConfiguration> beginConfiguration() = 0;

    // Moves on whenever the layout may have changed: a display shown, removed, moved, resized or
    // put into or out of a mirror set, by this process or, once the window system has reported
    // it, by another. Answers read at one generation hold while it stays (LayoutCache keeps
    // them). Empty: this window system cannot tell, and every answer is to be asked again.
    virtual std::optional<std::uint64_t> layoutGeneration() { return std::nullopt; }

    // Empty: the pointer cannot be read.
    virtual std::optional<PointF> pointerLocation() = 0;
    // Whether the pointer can be put at this point: a window system may keep it off some
    // displays, and a warp or an event there then ends elsewhere.
    virtual bool pointerCanReach(PointF location) = 0;
    virtual void warpPointer(PointF location) = 0;
};
