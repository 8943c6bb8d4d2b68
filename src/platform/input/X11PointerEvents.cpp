/*
 * Posts pointer events through XTEST on a connection opened in the constructor; when that or the
 * extension query fails, posting returns false. For a mouse event the point is translated to
 * screen pixels, the pointer is moved and read back, and its real position decides whether the
 * button may go down. Scrolls pass through two accumulators and come out as button clicks. Once
 * events are queued, both paths end in XSync, so the server has processed them before the call
 * returns.
 */
#include "X11PointerEvents.h"

#include <cmath>
#include <cstdlib>

#include "InputLog.h"
#include "platform/display/X11Queries.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

X11PointerEvents::X11PointerEvents(DisplayServer &displays)
    : X11PointerEvents(displays, Options{})
{}

X11PointerEvents::X11PointerEvents(DisplayServer &displays, Options options)
    : m_displays(displays)
    , m_display(XOpenDisplay(options.displayName.empty() ? nullptr : options.displayName.c_str()))
{
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // A null connection never reaches the query, so m_hasXTest being true also means that
    // m_display is open; the posting methods rely on this.
    m_hasXTest =
        m_display && XTestQueryExtension(m_display.get(), &eventBase, &errorBase, &major, &minor);
}

X11PointerEvents::~X11PointerEvents() = default;

bool X11PointerEvents::isTrusted()
{
    return m_hasXTest;
}

void X11PointerEvents::askForTrust()
{
    if (!m_display) {
        qCWarning(lcInput, "pointer events need an X server, and none answers");
    } else if (!m_hasXTest) {
        qCWarning(lcInput, "pointer events need the XTEST extension, which the X server lacks");
    }
}

bool X11PointerEvents::postMouse(Mouse kind, DisplayId display, PointF point)
{
    const auto target = m_hasXTest ? toPixels(display, point) : std::nullopt;
    if (!target) {
        return false;
    }
    Display *dpy = m_display.get();
    const auto isThere = [&](const std::optional<PointerState> &state) {
        return state && state->position.x == target->x && state->position.y == target->y;
    };
    auto now = queryPointer(dpy);
    if (!isThere(now)) {
        XTestFakeMotionEvent(dpy, DefaultScreen(dpy), target->x, target->y, CurrentTime);
        // Answered after the server has moved the pointer, as far as it lets it go.
        now = queryPointer(dpy);
    }
    const bool landed = isThere(now);
    // The release goes by the server's button state instead of a flag kept here, and does not
    // depend on landed: a held button is lifted wherever the pointer ended up, and one that is not
    // held gets no stray release.
    if (kind == Mouse::leftDown && landed) {
        XTestFakeButtonEvent(dpy, Button1, True, CurrentTime);
    } else if (kind == Mouse::leftUp && now && (now->buttons & Button1Mask)) {
        XTestFakeButtonEvent(dpy, Button1, False, CurrentTime);
    }
    XSync(dpy, False);
    return landed;
}

bool X11PointerEvents::postScroll(std::int32_t wheel1, std::int32_t wheel2)
{
    if (!m_hasXTest) {
        return false;
    }
    const int vertical = m_vertical.add(wheel1);
    const int horizontal = m_horizontal.add(wheel2);
    // The sign picks the button and the absolute value the count. For zero the button picked does
    // not matter, as click() then posts nothing.
    click(vertical > 0 ? Button4 : Button5, std::abs(vertical));
    click(horizontal > 0 ? 6 : 7, std::abs(horizontal));
    XSync(m_display.get(), False);
    return true;
}

std::optional<PixelPoint> X11PointerEvents::toPixels(DisplayId display, PointF point)
{
    const Placement &placement = m_placement.get(m_displays, display, [&] {
        const auto monitors = queryMonitors(m_display.get());
        const ScreenMonitor *monitor = findMonitor(monitors, display);
        return Placement{m_displays.bounds(display),
                         monitor ? std::optional(monitor->rect) : std::nullopt};
    });
    const RectF &bounds = placement.bounds;
    // Guards the divisions below against a zero size; postMouse turns the empty result into false
    // before it posts anything.
    if (!placement.monitor || bounds.width <= 0 || bounds.height <= 0) {
        return std::nullopt;
    }
    const PixelRect &rect = *placement.monitor;
    // For a monitor 3840 pixels wide at x 1920 whose bounds are 1920 points wide, the scale is 2,
    // and a point 100 points from the left edge lands at 1920 + 200 = 2120.
    const double scaleX = rect.width / bounds.width;
    const double scaleY = rect.height / bounds.height;
    return PixelPoint{rect.x + static_cast<int>(std::lround((point.x - bounds.x) * scaleX)),
                      rect.y + static_cast<int>(std::lround((point.y - bounds.y) * scaleY))};
}

// One wheel step is a press and a release. They are only queued here; the caller's XSync sends
// them.
void X11PointerEvents::click(unsigned button, int times)
{
    for (int i = 0; i < times; ++i) {
        XTestFakeButtonEvent(m_display.get(), button, True, CurrentTime);
        XTestFakeButtonEvent(m_display.get(), button, False, CurrentTime);
    }
}
