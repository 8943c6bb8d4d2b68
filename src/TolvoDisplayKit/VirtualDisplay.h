#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "platform/display/DisplayServer.h"

class Scheduler;

// The extra display this program shows to the car, and the operations on every display that go
// with it (the online list and the guard that keeps the pointer out of the screen corners).
// Main thread only.
class VirtualDisplay
{
public:
    class Failure : public ::Failure
    {
    public:
        enum class Kind {
            unavailable,
            refusedCreate,
            refusedSettings,
            notExtended,
        };

        explicit Failure(Kind kind);

        Kind kind() const { return m_kind; }

        friend bool operator==(const Failure &a, const Failure &b) { return a.m_kind == b.m_kind; }

    private:
        Kind m_kind;
    };

    struct Platform
    {
        DisplayServer &displays;
        Scheduler &main;
    };

    static constexpr std::uint32_t vendor = 0x7B3D;
    static constexpr std::uint32_t productId = 1;
    // The smallest maximum of any display, in points.
    static constexpr std::int32_t largestPointsWide = 1920;
    static constexpr std::int32_t largestPointsHigh = 1200;
    static constexpr double physicalWidthMm = 330;

    // Throws Failure: unavailable, refusedCreate or refusedSettings; nothing is left behind.
    VirtualDisplay(Platform platform,
                   const std::string &name,
                   std::int32_t pointsWide,
                   std::int32_t pointsHigh,
                   double refreshRate,
                   std::uint32_t serial);
    // Removes the display.
    ~VirtualDisplay();

    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    std::int32_t pointsWide() const { return m_pointsWide; }

    std::int32_t pointsHigh() const { return m_pointsHigh; }

    double refreshRate() const { return m_refreshRate; }

    std::uint32_t serial() const { return m_serial; }

    DisplayId displayID() const;

    // Runs on the main thread when the window system removes the display; settable any time.
    void setOnRemoved(std::function<void()> handler);
    std::function<void()> onRemoved() const;

    // False when the size is over the limit or the window system refused it.
    bool resize(std::int32_t pointsWide, std::int32_t pointsHigh);

    bool isMirrored() const;
    bool isOnline() const;
    // Shown beside at least one other display, and no online display mirrors or is mirrored.
    bool isExtended() const;
    // Takes our own displays out of any mirror set; throws Failure notExtended.
    void makeExtended();
    // Above the main display, touching its top-right corner; nothing when it is the main one.
    void parkOutOfTheWay();

    static bool usable(DisplayServer &displays);
    static std::vector<DisplayId> online(DisplayServer &displays);
    // True when the pointer was near a screen corner and moved into the display.
    static bool movePointerOffCorners(DisplayServer &displays, double marginPoints);
    // Checks the corners again 0.05, 0.2, 0.5, 1 and 2 s from now, running `moved` after each
    // check that moved the pointer. Nothing calls the checks off.
    static void watchCorners(Platform platform, std::function<void()> moved);

private:
    struct Removal
    {
        std::function<void()> handler;
    };

    void keepPointerRelative(std::int32_t pointsWide, std::int32_t pointsHigh);

    Platform m_platform;
    std::int32_t m_pointsWide;
    std::int32_t m_pointsHigh;
    double m_refreshRate;
    std::uint32_t m_serial;
    // The termination callback holds the holder, never the display.
    std::shared_ptr<Removal> m_removal;
    std::unique_ptr<VirtualDisplayHandle> m_display;
};

template<>
struct std::hash<VirtualDisplay::Failure>
{
    std::size_t operator()(const VirtualDisplay::Failure &failure) const noexcept
    {
        return std::hash<VirtualDisplay::Failure::Kind>()(failure.kind());
    }
};
