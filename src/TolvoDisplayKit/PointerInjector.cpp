/*
 * Turns touches and scrolls, given as fractions of a display, into mouse and wheel events. touch()
 * and scroll() first check trust, the time-based m_calls and mirroring. A touch then goes through
 * point(), which maps it onto the display, and post(), which sends it. m_pressed carries the left
 * button between calls and decides whether a move drags and whether an end releases.
 */
#include "PointerInjector.h"

#include <algorithm>
#include <cmath>

#include "core/Clock.h"
#include "core/Numbers.h"

namespace {

constexpr double largestWheelPoints = 400;

} // namespace

bool PointerInjector::isAllowed(PointerEvents &events)
{
    return events.isTrusted();
}

void PointerInjector::askForPermission(PointerEvents &events)
{
    events.askForTrust();
}

std::unique_ptr<PointerInjector> PointerInjector::create(Platform platform, DisplayId displayID)
{
    if (!isAllowed(platform.events)) {
        // Null means not allowed at this moment. The permission has been asked for, and the caller
        // has to call create() again later.
        askForPermission(platform.events);
        return nullptr;
    }
    return std::make_unique<PointerInjector>(platform, displayID);
}

PointerInjector::PointerInjector(Platform platform, DisplayId displayID)
    : m_platform(platform)
    , m_displayID(displayID)
{}

std::optional<PointF> PointerInjector::touch(TouchKind kind, double x, double y)
{
    // The tests stop at the first failure, so without trust neither m_calls nor the display is
    // asked.
    if (!m_platform.events.isTrusted() || !allowed() || target().mirrored) {
        return std::nullopt;
    }
    const auto at = point(x, y);
    if (!at) {
        return std::nullopt;
    }
    // Nothing is posted at a point the pointer cannot reach, but a touch ending there must still
    // let go of the button, which release() does at the display's centre.
    if (!m_platform.displays.pointerCanReach(*at)) {
        if (kind == TouchKind::up || kind == TouchKind::cancel) {
            release();
        }
        return std::nullopt;
    }
    using Mouse = PointerEvents::Mouse;
    switch (kind) {
    case TouchKind::down:
        // A second down with no up between them ends the old press first, so two presses never
        // follow each other.
        if (m_pressed) {
            post(Mouse::leftUp, *at);
        }
        post(Mouse::moved, *at);
        post(Mouse::leftDown, *at);
        m_pressed = true;
        break;
    case TouchKind::move:
        post(m_pressed ? Mouse::leftDragged : Mouse::moved, *at);
        break;
    case TouchKind::up:
    case TouchKind::cancel:
        // An up without a press posts nothing, yet the point is still returned.
        if (m_pressed) {
            post(Mouse::leftUp, *at);
            m_pressed = false;
        }
        break;
    }
    return at;
}

void PointerInjector::scroll(double dx, double dy)
{
    if (!m_platform.events.isTrusted() || !allowed() || !std::isfinite(dx) || !std::isfinite(dy)
        || target().mirrored) {
        return;
    }
    // A scroll goes wherever the pointer is, so it is posted only while that is on the display.
    const RectF bounds = target().bounds;
    const auto pointer = m_platform.displays.pointerLocation();
    if (!pointer || !bounds.contains(*pointer)) {
        return;
    }
    // Both wheels scale by the height, the horizontal one too.
    const auto wheel = [height = bounds.height](double fraction) {
        // On a display 800 high, a fraction of 0.25 gives 200, while 0.75 gives 600 and is held to
        // 400.
        return saturatingCast<std::int32_t>(
            std::clamp(fraction * height, -largestWheelPoints, largestWheelPoints));
    };
    // The vertical amount goes first, the reverse of this method's own parameters.
    m_platform.events.postScroll(wheel(dy), wheel(dx));
}

void PointerInjector::release()
{
    if (!m_pressed) {
        return;
    }
    const auto centre = point(0.5, 0.5);
    // Without usable bounds the button stays recorded as pressed, so a later release() can try
    // again.
    if (!centre) {
        return;
    }
    post(PointerEvents::Mouse::leftUp, *centre);
    m_pressed = false;
}

void PointerInjector::restart()
{
    release();
    // release() may have kept the flag, so it is cleared here regardless. The target is dropped
    // only afterwards, because release() needs its bounds.
    m_pressed = false;
    m_target = {};
    m_calls.reset();
}

const PointerInjector::Target &PointerInjector::target()
{
    return m_target.get(m_platform.displays, m_displayID, [this] {
        return Target{m_platform.displays.bounds(m_displayID),
                      m_platform.displays.isInMirrorSet(m_displayID)};
    });
}

bool PointerInjector::allowed()
{
    return m_calls.allow(m_platform.clock.uptimeSeconds());
}

std::optional<PointF> PointerInjector::point(double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return std::nullopt;
    }
    const RectF bounds = target().bounds;
    // One point is kept free on each side, so a size of 2 or less leaves no room. With a width of
    // 1000 from 0, an x of 0.5 gives 1 + 0.5 * 998 = 500, and 1.2 is held to 1 and gives 999.
    if (bounds.width <= 2 || bounds.height <= 2) {
        return std::nullopt;
    }
    // The fractions 0 and 1 land one point inside the edges.
    return PointF{bounds.minX() + 1 + std::clamp(x, 0.0, 1.0) * (bounds.width - 2),
                  bounds.minY() + 1 + std::clamp(y, 0.0, 1.0) * (bounds.height - 2)};
}

void PointerInjector::post(PointerEvents::Mouse kind, PointF at)
{
    // An event the window system could not make is skipped; the button state goes on as asked.
    m_platform.events.postMouse(kind, m_displayID, at);
}
