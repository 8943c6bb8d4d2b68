/*
 * Keeps at most one virtual display, which hold makes and which drop or the window system's
 * removal callback lets go. Making it starts a delayed task that extends the display and then
 * parks it. The callback and the task both carry a weak pointer, which tells whether this object
 * still lives, and a number, which tells whether the display held is still theirs.
 */
#include "StandbyDisplay.h"

#include <chrono>

#include "DerivedValues.h"
#include "ModelTexts.h"
#include "core/CancelToken.h"
#include "core/Detached.h"
#include "core/Scheduler.h"

namespace {

using namespace std::chrono_literals;

constexpr std::int32_t standbyPointsHigh = 400;
constexpr double standbyRefreshRate = 60;
constexpr std::uint32_t standbySerial = 900;
constexpr auto standbyExtendAfter = 1500ms;
constexpr auto standbyParkAfter = 500ms;

} // namespace

StandbyDisplay::StandbyDisplay(DisplayServer &displays, Scheduler &main)
    : m_displays(displays)
    , m_main(main)
{}

StandbyDisplay::~StandbyDisplay() = default;

void StandbyDisplay::hold()
{
    if (m_display) {
        return;
    }
    try {
        m_display = std::make_unique<VirtualDisplay>(
            VirtualDisplay::Platform{.displays = m_displays, .main = m_main},
            std::string(modeltexts::standbyName),
            derived::standbyPointsWide,
            standbyPointsHigh,
            standbyRefreshRate,
            standbySerial);
    } catch (const VirtualDisplay::Failure &) {
        return; // the next hold tries again
    }
    // If display 1 is dropped and display 2 made within the delay, the task of display 1 wakes
    // with made at 1, finds m_made at 2 and leaves the new display alone.
    const int made = ++m_made;
    const std::weak_ptr<char> alive = m_alive;
    m_display->setOnRemoved([this, alive, made] {
        if (!alive.expired()) {
            removed(made);
        }
    });
    detach(settle(made), "the standby display");
}

void StandbyDisplay::drop()
{
    m_display.reset();
}

void StandbyDisplay::removed(int made)
{
    if (m_display && m_made == made && !m_display->isOnline()) {
        m_display.reset();
    }
}

QCoro::Task<> StandbyDisplay::settle(int made)
{
    // Kept in the coroutine's own frame, because after a wait `this` may be gone: alive must be
    // tested before any member is read.
    const std::weak_ptr<char> alive = m_alive;
    co_await m_main.sleep(standbyExtendAfter, CancelToken{});
    // The display may have been dropped meanwhile; only the one still held is touched.
    if (alive.expired() || !m_display || m_made != made) {
        co_return;
    }
    try {
        m_display->makeExtended();
    } catch (const VirtualDisplay::Failure &) {
        // Parked all the same.
    }
    // The checks are repeated after this second wait, since the display can go during it too;
    // parking comes about 2 s after the making (1500 ms + 500 ms).
    co_await m_main.sleep(standbyParkAfter, CancelToken{});
    if (!alive.expired() && m_display && m_made == made) {
        m_display->parkOutOfTheWay();
    }
}
