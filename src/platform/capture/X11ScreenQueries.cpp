/*
 * Asks the X server for a monitor's rectangle, the pointer's position and picture, and the
 * extensions the capture relies on. Each of the first three makes a fresh query and copies the
 * answer into plain values, so nothing owned by Xlib reaches the caller.
 */
#include "X11ScreenQueries.h"

#include "X11CaptureConnection.h"
#include "XCaptureHandles.h"
#include "platform/display/X11Queries.h"

std::optional<PixelRect> monitorRect(X11CaptureConnection &connection, DisplayId display)
{
    const auto monitors = queryMonitors(connection.display());
    const ScreenMonitor *monitor = findMonitor(monitors, display);
    // The rectangle is copied out because the monitor found belongs to the local list, which ends
    // with this call.
    return monitor ? std::optional(monitor->rect) : std::nullopt;
}

std::optional<PixelPoint> pointerPosition(X11CaptureConnection &connection)
{
    const auto state = queryPointer(connection.display());
    if (!state || connection.isBroken()) {
        return std::nullopt;
    }
    return state->position;
}

std::optional<CursorImage> cursorImage(X11CaptureConnection &connection)
{
    const XCursorImagePtr image(XFixesGetCursorImage(connection.display()));
    if (!image) {
        return std::nullopt;
    }
    CursorImage cursor{image->width, image->height, image->xhot, image->yhot, {}};
    // Xlib hands each 32-bit pixel over in an unsigned long.
    const std::size_t count = std::size_t(image->width) * std::size_t(image->height);
    cursor.argb.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // An unsigned long has 64 bits on 64-bit Linux, so the pixels are narrowed one by one; a
        // block copy would put padding between them.
        cursor.argb.push_back(static_cast<std::uint32_t>(image->pixels[i]));
    }
    return cursor;
}

// Checks one extension after another and returns at the first that is lacking. The version numbers
// are shared, each query overwriting the last, so they must be compared before the next query.
Refusable<> checkExtensions(X11CaptureConnection &connection)
{
    Display *dpy = connection.display();
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    Bool pixmaps = False;
    const auto lacking = [](const char *name) {
        return Refusal(std::string("the X server has no ") + name + " extension");
    };
    if (!XShmQueryVersion(dpy, &major, &minor, &pixmaps)) {
        return lacking("MIT-SHM");
    }
    // The server takes no request of these two before the client has said its version.
    if (!XDamageQueryExtension(dpy, &eventBase, &errorBase)
        || !XDamageQueryVersion(dpy, &major, &minor)) {
        return lacking("DAMAGE");
    }
    // Version 2 brought the region objects that receive the collected damage.
    if (!XFixesQueryExtension(dpy, &eventBase, &errorBase)
        || !XFixesQueryVersion(dpy, &major, &minor) || major < 2) {
        return lacking("XFIXES 2");
    }
    // Monitors came with RANDR 1.5. The comparison refuses 1.4 and accepts 1.5 as well as 2.0.
    if (!XRRQueryExtension(dpy, &eventBase, &errorBase) || !XRRQueryVersion(dpy, &major, &minor)
        || major < 1 || (major == 1 && minor < 5)) {
        return lacking("RANDR 1.5");
    }
    return {};
}
