/*
 * Wraps one X connection: open() connects, the constructor finds out what the server offers, and
 * the methods translate between plain values and Xlib or RandR requests. Reads of monitors, CRTCs
 * and the pointer go through the shared query functions. Requests that change the layout run under
 * an XErrorTrap, because an X error arrives apart from the call that caused it and Xlib's default
 * handler ends the process. A Grab holds other clients off while several changes are made.
 */
#include "X11Screen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "X11Queries.h"
#include "XlibHandles.h"

namespace {

// X requests carry coordinates as signed 16-bit values.
short toCoordinate(int value)
{
    // A plain cast would wrap: 40000 would become -25536 and land on the other side, while
    // clamping gives 32767.
    return static_cast<short>(std::clamp<int>(value,
                                              std::numeric_limits<short>::min(),
                                              std::numeric_limits<short>::max()));
}

} // namespace

// The pointer leads into the caller's vector and holds until that vector changes or ends.
const ScreenMonitor *findMonitor(const std::vector<ScreenMonitor> &monitors, XId name)
{
    const auto found = std::find_if(monitors.begin(), monitors.end(), [name](const auto &monitor) {
        return monitor.name == name;
    });
    return found == monitors.end() ? nullptr : &*found;
}

// The name check keeps a monitor from mirroring itself. An unknown name is not mirrored.
bool isMirrored(const std::vector<ScreenMonitor> &monitors, XId name)
{
    const ScreenMonitor *monitor = findMonitor(monitors, name);
    return monitor && std::any_of(monitors.begin(), monitors.end(), [monitor](const auto &other) {
               return other.name != monitor->name && other.rect == monitor->rect;
           });
}

// Each pass takes the first match in the list's order, so the server's order decides between
// equals. The result points into the given vector.
const ScreenMonitor *mainMonitor(const std::vector<ScreenMonitor> &monitors)
{
    const auto first = [&](auto matches) -> const ScreenMonitor * {
        const auto found = std::find_if(monitors.begin(), monitors.end(), matches);
        return found == monitors.end() ? nullptr : &*found;
    };
    if (const ScreenMonitor *primary = first([](const auto &monitor) { return monitor.primary; })) {
        return primary;
    }
    if (const ScreenMonitor *real =
            first([](const auto &monitor) { return !monitor.outputs.empty(); })) {
        return real;
    }
    return monitors.empty() ? nullptr : &monitors.front();
}

void XDisplayCloser::operator()(_XDisplay *display) const
{
    XCloseDisplay(display);
}

std::unique_ptr<X11Screen> X11Screen::open(const std::string &displayName)
{
    // Xlib reads $DISPLAY when it is given null.
    XDisplayPtr display(XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str()));
    if (!display) {
        return nullptr;
    }
    // The constructor is protected, which rules out std::make_unique here.
    return std::unique_ptr<X11Screen>(new X11Screen(std::move(display)));
}

X11Screen::~X11Screen() = default;

X11Screen::X11Screen(XDisplayPtr display)
    : m_display(std::move(display))
{
    Display *dpy = m_display.get();
    m_root = DefaultRootWindow(dpy);
    const int screen = DefaultScreen(dpy);
    // Avoids a division by zero and keeps the default ratio when the server reports no physical
    // size.
    if (DisplayWidth(dpy, screen) > 0 && DisplayWidthMM(dpy, screen) > 0) {
        // The conversion to double comes before the division: 508 mm over 1920 pixels is about
        // 0.265, where integers would give 0.
        m_mmPerPixel = double(DisplayWidthMM(dpy, screen)) / DisplayWidth(dpy, screen);
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // Versions 1.5, 1.6 and 2.0 pass, 1.4 does not. The version is asked only when the extension
    // is there, and the size limit below only when the version suffices.
    m_hasMonitors = XRRQueryExtension(dpy, &eventBase, &errorBase)
        && XRRQueryVersion(dpy, &major, &minor) && (major > 1 || (major == 1 && minor >= 5));
    if (m_hasMonitors) {
        int minWidth = 0;
        int minHeight = 0;
        XRRGetScreenSizeRange(dpy,
                              m_root,
                              &minWidth,
                              &minHeight,
                              &m_maxRootSize.width,
                              &m_maxRootSize.height);
    }
}

std::vector<ScreenMonitor> X11Screen::monitors()
{
    // An older server does not know the monitor request, so it is not sent.
    return m_hasMonitors ? queryMonitors(m_display.get()) : std::vector<ScreenMonitor>{};
}

std::vector<ScreenCrtc> X11Screen::crtcs()
{
    return queryCrtcs(m_display.get());
}

PixelSize X11Screen::rootSize()
{
    // Xlib's DisplayWidth() keeps the size of the connection's start.
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    // Asks the server each time, so a size set by another client is seen as well.
    XGetGeometry(m_display.get(), m_root, &root, &x, &y, &width, &height, &border, &depth);
    return {static_cast<int>(width), static_cast<int>(height)};
}

XId X11Screen::atom(const std::string &name)
{
    // False makes the server create the atom when the name is new, rather than answer 0.
    return XInternAtom(m_display.get(), name.c_str(), False);
}

std::string X11Screen::atomName(XId atom)
{
    XErrorTrap trap(m_display.get()); // an unknown atom is an error, not a crash
    const XFreePtr<char> name(XGetAtomName(m_display.get(), atom));
    // Both a null name and a trapped error end as an empty string.
    return name && !trap.failed() ? std::string(name.get()) : std::string();
}

std::string X11Screen::outputName(XId output)
{
    XErrorTrap trap(m_display.get());
    const XResourcesPtr resources(XRRGetScreenResourcesCurrent(m_display.get(), m_root));
    if (!resources) {
        return {};
    }
    const XOutputInfoPtr info(XRRGetOutputInfo(m_display.get(), resources.get(), output));
    // The length comes from the reply, so the string does not rely on a terminator.
    return info ? std::string(info->name, static_cast<std::size_t>(info->nameLen)) : std::string();
}

// Reads the start of the output's EDID property and takes the vendor from it. An output without
// that property, or with one in another form, gives 0.
std::uint32_t X11Screen::edidVendor(XId output)
{
    XErrorTrap trap(m_display.get());
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    const int status = XRRGetOutputProperty(m_display.get(),
                                            output,
                                            atom("EDID"),
                                            0,
                                            32, // 128 bytes in 32-bit units
                                            False,
                                            False,
                                            AnyPropertyType,
                                            &type,
                                            &format,
                                            &items,
                                            &after,
                                            &data);
    // Takes ownership before the checks, so the early return frees the data too.
    const XFreePtr<unsigned char> bytes(data);
    // Items are bytes only at format 8, and at least 10 are needed to read the indexes 8 and 9.
    if (status != Success || trap.failed() || !bytes || format != 8 || items < 10) {
        return 0;
    }
    // Bytes 0x12 and 0x34 give 0x1234.
    return (std::uint32_t(bytes.get()[8]) << 8) | bytes.get()[9]; // big-endian, EDID bytes 8-9
}

std::optional<PixelPoint> X11Screen::pointer()
{
    const auto state = queryPointer(m_display.get());
    return state ? std::optional(state->position) : std::nullopt;
}

void X11Screen::warpPointer(PixelPoint location)
{
    // The destination is the root window, which makes the coordinates absolute on the screen.
    XWarpPointer(m_display.get(),
                 0, // from anywhere
                 m_root,
                 0,
                 0,
                 0,
                 0,
                 toCoordinate(location.x),
                 toCoordinate(location.y));
    XSync(m_display.get(), False); // so that other connections see the pointer there
}

// RandR wants the physical size along with the pixels. At 0.254 mm per pixel, a width of 1920
// gives 487.68, rounded to 488 mm.
bool X11Screen::setRootSize(PixelSize size)
{
    XErrorTrap trap(m_display.get());
    XRRSetScreenSize(m_display.get(),
                     m_root,
                     size.width,
                     size.height,
                     static_cast<int>(std::lround(size.width * m_mmPerPixel)),
                     static_cast<int>(std::lround(size.height * m_mmPerPixel)));
    return !trap.failed();
}

bool X11Screen::setMonitor(const ScreenMonitor &monitor)
{
    XErrorTrap trap(m_display.get());
    const int outputs = static_cast<int>(monitor.outputs.size());
    // Allocated with room for this many outputs, which the copy below fills exactly. Our own
    // monitors have none, and the count is then 0.
    const XMonitorsPtr info(XRRAllocateMonitor(m_display.get(), outputs));
    if (!info) {
        return false;
    }
    info->name = monitor.name;
    info->primary = monitor.primary;
    // Marks the monitor as set by a client, whatever the given value says.
    info->automatic = False;
    info->x = toCoordinate(monitor.rect.x);
    info->y = toCoordinate(monitor.rect.y);
    info->width = monitor.rect.width;
    info->height = monitor.rect.height;
    info->mwidth = monitor.widthMm;
    info->mheight = monitor.heightMm;
    std::copy(monitor.outputs.begin(), monitor.outputs.end(), info->outputs);
    XRRSetMonitor(m_display.get(), m_root, info.get());
    return !trap.failed();
}

// A name without a monitor is an X error, which the trap turns into false.
bool X11Screen::deleteMonitor(XId name)
{
    XErrorTrap trap(m_display.get());
    XRRDeleteMonitor(m_display.get(), m_root, name);
    return !trap.failed();
}

// The request replaces the CRTC's whole configuration, so mode, rotation and outputs are handed
// back unchanged and just the position differs.
bool X11Screen::moveCrtc(const ScreenCrtc &crtc, PixelPoint to)
{
    XErrorTrap trap(m_display.get());
    // Read anew for each move: the request carries the configuration time found in here, and the
    // server turns down an outdated one.
    const XResourcesPtr resources(XRRGetScreenResourcesCurrent(m_display.get(), m_root));
    if (!resources) {
        return false;
    }
    // Xlib takes a pointer to non-const outputs, which the const CRTC cannot give.
    std::vector<RROutput> outputs(crtc.outputs.begin(), crtc.outputs.end());
    const Status status = XRRSetCrtcConfig(m_display.get(),
                                           resources.get(),
                                           crtc.id,
                                           CurrentTime,
                                           toCoordinate(to.x),
                                           toCoordinate(to.y),
                                           crtc.mode,
                                           crtc.rotation,
                                           outputs.data(),
                                           static_cast<int>(outputs.size()));
    // A refusal can come as a status in the reply or as an X error, so both are checked.
    return status == Success && !trap.failed();
}

X11Screen::Grab::Grab(X11Screen &screen)
    : m_display(screen.m_display.get())
{
    XGrabServer(m_display);
}

X11Screen::Grab::~Grab()
{
    XUngrabServer(m_display);
    // Xlib buffers requests. Without the flush the ungrab could wait in the buffer while other
    // clients stay blocked.
    XFlush(m_display);
}
