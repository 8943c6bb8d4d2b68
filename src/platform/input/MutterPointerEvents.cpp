/*
 * Turns pointer and scroll requests into calls on the compositor's desktop object, which each call
 * fetches anew from the display server. A press is remembered together with its display, so that
 * the release goes to the session that got the press, wherever the pointer is by then.
 */
#include "MutterPointerEvents.h"

#include "InputLog.h"
#include "platform/display/MutterDesktop.h"
#include "platform/display/MutterDisplayServer.h"

MutterPointerEvents::MutterPointerEvents(MutterDisplayServer &displays)
    : m_displays(displays)
{}

bool MutterPointerEvents::isTrusted()
{
    return m_displays.desktop() != nullptr;
}

void MutterPointerEvents::askForTrust()
{
    if (!m_displays.desktop()) {
        qCWarning(lcInput, "pointer events need GNOME's compositor on the session bus");
    }
}

bool MutterPointerEvents::postMouse(Mouse kind, DisplayId display, PointF point)
{
    const auto &desktop = m_displays.desktop();
    const RectF bounds = desktop ? m_displays.bounds(display) : RectF{};
    // Pixels count from the display's own corner: with bounds.x at 100, a point at x 150 passes 50
    // to toPixels.
    const bool ours = desktop && desktop->descriptor(display) && bounds.contains(point);
    const bool landed = ours
        && desktop->pointerMotion(display,
                                  desktop->settings().pointScale.toPixels(point.x - bounds.x),
                                  desktop->settings().pointScale.toPixels(point.y - bounds.y));
    // A second press while the button is held is dropped, and a press that pointerButton reports
    // as failed needs no release later.
    if (kind == Mouse::leftDown && landed && !m_pressed) {
        m_pressed = desktop->pointerButton(display, true);
        m_pressedOn = display;
    } else if (kind == Mouse::leftUp && m_pressed) {
        desktop->pointerButton(m_pressedOn, false);
        m_pressed = false;
    }
    return landed;
}

// Wheel steps count down (and right) as positive; our distances count up (and left).
bool MutterPointerEvents::postScroll(std::int32_t wheel1, std::int32_t wheel2)
{
    const auto &desktop = m_displays.desktop();
    const auto pointer = desktop ? desktop->pointer() : std::nullopt;
    if (!pointer) {
        return false;
    }
    // Fed only once the pointer is known, so a refused scroll leaves no remainder behind.
    const int vertical = m_vertical.add(wheel1);
    const int horizontal = m_horizontal.add(wheel2);
    return desktop->pointerAxis(pointer->display, -vertical, -horizontal);
}
