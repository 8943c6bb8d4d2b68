/*
 * Gathers the pending X events into one summary of drawing, pointer shape and monitor layout. The
 * constructor creates the damage object and selects the events; take() then empties the queue
 * without blocking and fetches the drawn region once, however many damage events came. Fetching
 * also empties the damage object, which is what lets the server announce later drawing.
 */
#include "X11ScreenChanges.h"

#include <algorithm>

#include "X11CaptureConnection.h"
#include "XCaptureHandles.h"

namespace {

// The part of `drawn` inside `area`, in the area's own pixels; empty when they do not overlap.
PixelRect partInside(const XRectangle &drawn, PixelRect area)
{
    // Both rectangles are in root window pixels. Drawing at x = 1900, 100 wide, on an area
    // starting at 1920 is cut to 1920 up to 2000 and returned as x = 0, width 80.
    const int left = std::max<int>(drawn.x, area.x);
    const int top = std::max<int>(drawn.y, area.y);
    const int right = std::min(drawn.x + drawn.width, area.right());
    const int bottom = std::min(drawn.y + drawn.height, area.bottom());
    if (left >= right || top >= bottom) {
        return {};
    }
    return {left - area.x, top - area.y, right - left, bottom - top};
}

} // namespace

struct X11ScreenChanges::Objects
{
    // The server assigns extension event numbers at run time, so take() recognises an event by its
    // base plus the extension's own offset.
    int damageEventBase = 0;
    int fixesEventBase = 0;
    int randrEventBase = 0;
    XDamageObject damage;
    XFixesRegionObject drawn; // receives what the damage object had collected

    // With the NonEmpty level the server sends an event only when the damage goes from empty to
    // not empty, instead of one for each rectangle drawn.
    explicit Objects(Display *display)
        : damage(display, XDamageCreate(display, DefaultRootWindow(display), XDamageReportNonEmpty))
        , drawn(display, XFixesCreateRegion(display, nullptr, 0))
    {
        int errorBase = 0;
        XDamageQueryExtension(display, &damageEventBase, &errorBase);
        XFixesQueryExtension(display, &fixesEventBase, &errorBase);
        XRRQueryExtension(display, &randrEventBase, &errorBase);
    }
};

X11ScreenChanges::X11ScreenChanges(X11CaptureConnection &connection)
    : m_connection(connection)
    , m_objects(std::make_unique<Objects>(connection.display()))
{
    Display *display = connection.display();
    const Window root = DefaultRootWindow(display);
    XFixesSelectCursorInput(display, root, XFixesDisplayCursorNotifyMask);
    XRRSelectInput(display, root, RRScreenChangeNotifyMask);
    // Monitors that clients set or delete show only as a new configuration of the root window.
    XSelectInput(display, root, StructureNotifyMask);
    // Waits until the server has processed the selections, so changes from here on are reported.
    XSync(display, False);
}

X11ScreenChanges::~X11ScreenChanges() = default;

X11ScreenChanges::Seen X11ScreenChanges::take(PixelRect area)
{
    Display *display = m_connection.display();
    Seen seen;
    bool damaged = false;
    while (!m_connection.isBroken() && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == m_objects->damageEventBase + XDamageNotify) {
            // The event serves only as a signal; the areas come from the region fetched below.
            damaged = true;
        } else if (event.type == m_objects->fixesEventBase + XFixesCursorNotify) {
            seen.cursorShape = true;
        } else if (event.type == m_objects->randrEventBase + RRScreenChangeNotify) {
            // Brings Xlib's own record of the screen's size up to date, which it does not do by
            // itself.
            XRRUpdateConfiguration(&event);
            seen.layout = true;
        } else if (event.type == ConfigureNotify) {
            seen.layout = true;
        }
    }
    if (damaged) {
        // Empties the damage object, so that the next drawing brings a new event.
        XDamageSubtract(display, m_objects->damage.get(), 0, m_objects->drawn.get());
        int count = 0;
        const XRectanglesPtr rectangles(XFixesFetchRegion(display, m_objects->drawn.get(), &count));
        for (int i = 0; rectangles && i < count; ++i) {
            // A width of zero means the drawing lay wholly outside the area, for example on
            // another monitor.
            if (const PixelRect inside = partInside(rectangles.get()[i], area); inside.width > 0) {
                seen.drawn.push_back(inside);
            }
        }
    }
    return seen;
}
