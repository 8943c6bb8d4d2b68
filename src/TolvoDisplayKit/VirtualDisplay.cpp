/*
 * Creates the extra display, resizes it, arranges it beside the others and keeps the pointer away
 * from screen corners. The constructor validates the size, builds a descriptor with room to grow,
 * creates the display and then applies the actual mode; the handle it keeps is what the later
 * operations act on. A resize moves the pointer first, applies the mode, and then schedules
 * further corner checks. Removal reports travel through a small shared holder, so that a late
 * report finds nothing once the display object is gone. Failures that matter to the caller are
 * thrown, while a refused resize returns false and a refused parking is ignored.
 */
#include "VirtualDisplay.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "DisplayKitTexts.h"
#include "core/MainThread.h"
#include "core/Scheduler.h"

using namespace std::chrono_literals;

namespace {

std::string_view describe(VirtualDisplay::Failure::Kind kind)
{
    switch (kind) {
    case VirtualDisplay::Failure::Kind::unavailable:
        return displayKitTexts::noVirtualDisplays;
    case VirtualDisplay::Failure::Kind::refusedCreate:
        return displayKitTexts::refusedCreate;
    case VirtualDisplay::Failure::Kind::refusedSettings:
        return displayKitTexts::refusedSize;
    case VirtualDisplay::Failure::Kind::notExtended:
        return displayKitTexts::notExtended;
    }
    return "";
}

constexpr Chromaticity redPrimary{0.64, 0.33};
constexpr Chromaticity greenPrimary{0.30, 0.60};
constexpr Chromaticity bluePrimary{0.15, 0.06};
constexpr Chromaticity whiteD65{0.3127, 0.3290};

// The wide margin clears the corners before a resize; the narrow one serves the delayed checks,
// which then move only a pointer that is almost in a corner.
constexpr double resizeCornerMarginPoints = 80;
constexpr double laterCheckMarginPoints = 6;
constexpr double cornerStepPoints = 60;
constexpr std::chrono::milliseconds laterChecks[] = {50ms, 200ms, 500ms, 1000ms, 2000ms};

// X requests carry coordinates as signed 16-bit values, and the largest pixel of a display must
// be one of them (which also keeps the pixel maxima within 32 bits).
constexpr std::int64_t largestPixel = std::numeric_limits<std::int16_t>::max();

// Tests the same maxima the descriptor will carry, not just the requested size: a small display is
// still measured at 1920 by 1200 points.
bool creatable(std::int32_t pointsWide, std::int32_t pointsHigh)
{
    const auto maxPixels = [](std::int32_t points, std::int32_t floor) {
        // Widened before multiplying, so a huge request is refused rather than overflowing 32
        // bits.
        return std::int64_t(std::max(points, floor)) * VirtualDisplayDescriptor::pixelsPerPoint;
    };
    return pointsWide > 0 && pointsHigh > 0
        && maxPixels(pointsWide, VirtualDisplay::largestPointsWide) <= largestPixel
        && maxPixels(pointsHigh, VirtualDisplay::largestPointsHigh) <= largestPixel;
}

} // namespace

VirtualDisplay::Failure::Failure(Kind kind)
    : ::Failure(std::string(describe(kind)))
    , m_kind(kind)
{}

VirtualDisplay::VirtualDisplay(Platform platform,
                               const std::string &name,
                               std::int32_t pointsWide,
                               std::int32_t pointsHigh,
                               double refreshRate,
                               std::uint32_t serial)
    : m_platform(platform)
    , m_pointsWide(pointsWide)
    , m_pointsHigh(pointsHigh)
    , m_refreshRate(refreshRate)
    , m_serial(serial)
    , m_removal(std::make_shared<Removal>())
{
    if (!usable(m_platform.displays)) {
        throw Failure(Failure::Kind::unavailable);
    }
    // Must precede the descriptor, which divides by the width and casts the sizes to unsigned.
    if (!creatable(pointsWide, pointsHigh)) {
        throw Failure(Failure::Kind::refusedCreate);
    }
    // The maxima are at least 1920 by 1200 points, so a display made at 1280 by 720 can later grow
    // that far. The height in millimetres follows the shape: 1920 by 1080 gives 330 * 1080 / 1920
    // = 185.625 mm.
    const VirtualDisplayDescriptor descriptor{
        .name = name,
        .vendorId = vendor,
        .productId = productId,
        .serial = serial,
        .maxPixelsWide = std::uint32_t(std::max(pointsWide, largestPointsWide))
            * VirtualDisplayDescriptor::pixelsPerPoint,
        .maxPixelsHigh = std::uint32_t(std::max(pointsHigh, largestPointsHigh))
            * VirtualDisplayDescriptor::pixelsPerPoint,
        .widthMm = physicalWidthMm,
        .heightMm = physicalWidthMm * pointsHigh / pointsWide,
        .red = redPrimary,
        .green = greenPrimary,
        .blue = bluePrimary,
        .whitePoint = whiteD65,
    };
    // The window system may report the removal on any thread; the handler runs on the main one,
    // and only while the display is still owned.
    auto onTerminated = [removal = std::weak_ptr<Removal>(m_removal)] {
        postToMain(removal, [](Removal &holder) {
            // A copy: the handler may clear itself or drop the display.
            if (const auto handler = holder.handler) {
                handler();
            }
        });
    };
    m_display = m_platform.displays.createVirtualDisplay(descriptor, std::move(onTerminated));
    if (!m_display) {
        throw Failure(Failure::Kind::refusedCreate);
    }
    // A throw from here destroys the handle already stored in m_display, so a display whose mode
    // was refused does not stay behind.
    if (!m_display->apply({pointsWide, pointsHigh, refreshRate})) {
        throw Failure(Failure::Kind::refusedSettings);
    }
}

VirtualDisplay::~VirtualDisplay() = default;

DisplayId VirtualDisplay::displayID() const
{
    return m_display->id();
}

void VirtualDisplay::setOnRemoved(std::function<void()> handler)
{
    m_removal->handler = std::move(handler);
}

std::function<void()> VirtualDisplay::onRemoved() const
{
    return m_removal->handler;
}

// Because the limit follows the current size, a display 2560 points wide that was shrunk to 1600
// can grow back only to 1920. The stored size changes only after the window system accepted the
// mode.
bool VirtualDisplay::resize(std::int32_t pointsWide, std::int32_t pointsHigh)
{
    // The limit grows from the current size, not from the size at creation.
    if (pointsWide <= 0 || pointsHigh <= 0 || pointsWide > std::max(m_pointsWide, largestPointsWide)
        || pointsHigh > std::max(m_pointsHigh, largestPointsHigh)) {
        return false;
    }
    movePointerOffCorners(m_platform.displays, resizeCornerMarginPoints);
    // Has to run before the mode is applied, since it reads the old bounds to work out the
    // pointer's relative place.
    keepPointerRelative(pointsWide, pointsHigh);
    if (!m_display->apply({pointsWide, pointsHigh, m_refreshRate})) {
        return false;
    }
    m_pointsWide = pointsWide;
    m_pointsHigh = pointsHigh;
    watchCorners(m_platform, [] {});
    return true;
}

// Puts the pointer at the same fraction of the new size, held between a tenth and nine tenths. On
// a 1920 by 1080 display at the origin, a pointer at (1900, 540) has fractions 0.99 and 0.5; the
// first is clamped to 0.9, so for 1280 by 720 it goes to (1152, 360). A pointer on another display
// is left alone, and empty bounds return before the division.
void VirtualDisplay::keepPointerRelative(std::int32_t pointsWide, std::int32_t pointsHigh)
{
    DisplayServer &displays = m_platform.displays;
    const RectF bounds = displays.bounds(displayID());
    const auto pointer = displays.pointerLocation();
    if (!pointer || !bounds.contains(*pointer) || bounds.width <= 0 || bounds.height <= 0) {
        return;
    }
    const double rx = std::clamp((pointer->x - bounds.minX()) / bounds.width, 0.1, 0.9);
    const double ry = std::clamp((pointer->y - bounds.minY()) / bounds.height, 0.1, 0.9);
    displays.warpPointer({bounds.minX() + rx * pointsWide, bounds.minY() + ry * pointsHigh});
}

bool VirtualDisplay::isMirrored() const
{
    return m_platform.displays.isInMirrorSet(displayID());
}

bool VirtualDisplay::isOnline() const
{
    const auto ids = online(m_platform.displays);
    return std::find(ids.begin(), ids.end(), displayID()) != ids.end();
}

// A mirror between two foreign monitors also makes this false, even when this display stands by
// itself.
bool VirtualDisplay::isExtended() const
{
    DisplayServer &displays = m_platform.displays;
    const auto ids = online(displays);
    return ids.size() >= 2 && std::find(ids.begin(), ids.end(), displayID()) != ids.end()
        && std::none_of(ids.begin(), ids.end(), [&](DisplayId id) {
               return displays.isInMirrorSet(id);
           });
}

// Returning normally does not prove that isExtended() now holds: with only one display online, or
// with a mirror solely among foreign monitors, there is nothing of our own to change and no error.
void VirtualDisplay::makeExtended()
{
    if (isExtended()) {
        return;
    }
    // Only our own displays: a mirror the user set up between two other monitors stays.
    DisplayServer &displays = m_platform.displays;
    std::vector<DisplayId> ownMirrored;
    for (const DisplayId id : online(displays)) {
        if (displays.vendorNumber(id) == vendor && displays.isInMirrorSet(id)) {
            ownMirrored.push_back(id);
        }
    }
    if (ownMirrored.empty()) {
        return;
    }
    const auto configuration = displays.beginConfiguration();
    if (!configuration) {
        throw Failure(Failure::Kind::notExtended);
    }
    for (const DisplayId id : ownMirrored) {
        configuration->mirrorNone(id);
    }
    if (!configuration->completeForSession()) {
        throw Failure(Failure::Kind::notExtended);
    }
}

// With the main display at (0, 0) and 1920 wide, a display 720 high gets the origin (1920, -720),
// so the two touch in the single point (1920, 0). If the change is refused, the arrangement stays
// as it was.
void VirtualDisplay::parkOutOfTheWay()
{
    DisplayServer &displays = m_platform.displays;
    const DisplayId main = displays.mainDisplay();
    if (main == displayID()) {
        return;
    }
    const RectF mainBounds = displays.bounds(main);
    const auto configuration = displays.beginConfiguration();
    if (!configuration) {
        return;
    }
    configuration->setOrigin(displayID(),
                             static_cast<std::int32_t>(mainBounds.maxX()),
                             static_cast<std::int32_t>(mainBounds.minY() - m_pointsHigh));
    if (!configuration->completeForSession()) {
        configuration->cancel();
    }
}

bool VirtualDisplay::usable(DisplayServer &displays)
{
    return displays.virtualDisplaysSupported();
}

std::vector<DisplayId> VirtualDisplay::online(DisplayServer &displays)
{
    return displays.onlineDisplays();
}

// The first display with the pointer near one of its corners decides, and the pointer is warped at
// most once per call. At a margin of 6 on a 1920 by 1080 display at the origin, (1918, 3) gives
// the directions -1 and 1 and a step of 66, hence (1852, 69).
bool VirtualDisplay::movePointerOffCorners(DisplayServer &displays, double marginPoints)
{
    const auto pointer = displays.pointerLocation();
    if (!pointer) {
        return false;
    }
    const auto [x, y] = *pointer;
    for (const DisplayId id : online(displays)) {
        const RectF bounds = displays.bounds(id);
        // The bounds are grown because a resize can leave the pointer slightly outside the
        // display.
        if (!bounds.grown(marginPoints).contains(*pointer)) {
            continue;
        }
        int dx = 0;
        if (x - bounds.minX() < marginPoints) {
            dx = 1; // near or beyond the left edge
        } else if (bounds.maxX() - x < marginPoints) {
            dx = -1;
        }
        int dy = 0;
        if (y - bounds.minY() < marginPoints) {
            dy = 1; // near the top: the bottom edge is not looked at
        } else if (bounds.maxY() - y < marginPoints) {
            dy = -1;
        }
        // Near one edge only is not a corner; another display may still have one here.
        if (dx == 0 || dy == 0) {
            continue;
        }
        // The step exceeds the margin by 60, so even a pointer 80 points outside the left edge
        // lands 60 points inside, clear of the narrow later margin.
        const double step = std::max(marginPoints, laterCheckMarginPoints) + cornerStepPoints;
        const double newX = std::min(std::max(x + step * dx, bounds.minX() + 1), bounds.maxX() - 2);
        const double newY = std::min(std::max(y + step * dy, bounds.minY() + 1), bounds.maxY() - 2);
        displays.warpPointer({newX, newY});
        return true;
    }
    return false;
}

// The checks copy the platform's references, so the display server must outlive the last one, 2 s
// on. They may run after the VirtualDisplay that asked for them is gone, and `moved` must not rely
// on it.
void VirtualDisplay::watchCorners(Platform platform, std::function<void()> moved)
{
    // Nothing calls the checks off, so their handles live with the checks themselves; the last
    // check lets them go.
    auto handles = std::make_shared<std::vector<Timer>>();
    for (const auto delay : laterChecks) {
        const bool last = delay == std::end(laterChecks)[-1];
        handles->push_back(platform.main.after(delay, [platform, moved, handles, last] {
            if (movePointerOffCorners(platform.displays, laterCheckMarginPoints)) {
                moved();
            }
            if (last) {
                handles->clear();
            }
        }));
    }
}
