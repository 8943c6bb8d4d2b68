/*
 * Sets up and inspects an X server's framebuffer, CRTC and RandR monitors over one Xlib
 * connection. Queries ask the server afresh, so they also see what other clients changed; the
 * object itself remembers just the chosen layout, which decides what the main screen is and how it
 * moves. Lay out the desktop before moving or naming that screen. Changes end with XSync, so the
 * server has processed them before the caller goes on and looks from another connection.
 */
#include "XvfbDesktop.h"

#include <algorithm>
#include <stdexcept>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace {

// Takes the release function as a template argument, so one template serves handles with different
// free functions and the deleter stores nothing.
template<auto release>
struct Deleter
{
    template<class T>
    void operator()(T *handle) const
    {
        release(handle);
    }
};

using MonitorsPtr = std::unique_ptr<XRRMonitorInfo, Deleter<XRRFreeMonitors>>;
using ResourcesPtr = std::unique_ptr<XRRScreenResources, Deleter<XRRFreeScreenResources>>;
using CrtcInfoPtr = std::unique_ptr<XRRCrtcInfo, Deleter<XRRFreeCrtcInfo>>;
using AtomNamePtr = std::unique_ptr<char, Deleter<XFree>>;

// Covers what shows in a return value or a count. Errors the server reports for a request go to
// Xlib's error handler instead, not through here.
void require(bool ok, const char *what)
{
    if (!ok) {
        throw std::runtime_error(what);
    }
}

// A mode of exactly this size on the output, made when there is none.
RRMode modeOfSize(Display *display, XRRScreenResources *resources, RROutput output, int w, int h)
{
    for (int i = 0; i < resources->nmode; ++i) {
        if (int(resources->modes[i].width) == w && int(resources->modes[i].height) == h) {
            // The list searched is the whole screen's; a CRTC accepts a mode only if its output
            // lists it too.
            XRRAddOutputMode(display, output, resources->modes[i].id);
            return resources->modes[i].id;
        }
    }
    // `info` points into this string, so it must live until XRRCreateMode has been called. For
    // 1920 by 1080 it is "1920x1080", of length 9.
    std::string name = std::to_string(w) + "x" + std::to_string(h);
    XRRModeInfo info{};
    info.width = static_cast<unsigned>(w);
    info.height = static_cast<unsigned>(h);
    info.name = name.data();
    info.nameLength = static_cast<unsigned>(name.size());
    const RRMode mode = XRRCreateMode(display, DefaultRootWindow(display), &info);
    XRRAddOutputMode(display, output, mode);
    return mode;
}

} // namespace

void XvfbDesktop::Closer::operator()(_XDisplay *display) const
{
    XCloseDisplay(display);
}

XvfbDesktop::XvfbDesktop()
    : m_display(XOpenDisplay(nullptr))
{
    require(m_display != nullptr, "no X server at $DISPLAY");
}

XvfbDesktop::~XvfbDesktop() = default;

// Works in a fixed order: client monitors away, CRTC off, framebuffer resized, CRTC on, then
// primary and "MAIN". Throws when the server has no CRTC or output.
void XvfbDesktop::layOut(Layout layout)
{
    m_layout = layout;
    Display *display = m_display.get();
    const Window root = DefaultRootWindow(display);
    // The loop runs over a copied list, so deleting on the way does not disturb it. Automatic
    // monitors are the server's and follow its CRTCs.
    for (const Monitor &monitor : monitors()) {
        if (!monitor.automatic) {
            deleteMonitor(monitor.name);
        }
    }
    int minWidth = 0;
    int minHeight = 0;
    int maxWidth = 0;
    int maxHeight = 0;
    XRRGetScreenSizeRange(display, root, &minWidth, &minHeight, &maxWidth, &maxHeight);
    const int width = layout == Layout::whole ? maxWidth : mainRect.width;
    const int height = layout == Layout::whole ? maxHeight : mainRect.height;

    const ResourcesPtr resources(XRRGetScreenResourcesCurrent(display, root));
    require(resources && resources->ncrtc >= 1 && resources->noutput >= 1, "no CRTC or output");
    RROutput output = resources->outputs[0];
    const RRMode mode = modeOfSize(display, resources.get(), output, width, height);
    // No mode and no outputs switch the CRTC off. While it is on, the server refuses a framebuffer
    // too small to hold it, as when going from the largest size down to mainRect.
    XRRSetCrtcConfig(display,
                     resources.get(),
                     resources->crtcs[0],
                     CurrentTime,
                     0,
                     0,
                     0,
                     RR_Rotate_0,
                     nullptr,
                     0);
    setRoot(width, height);
    // Read again because XRRSetCrtcConfig sends the configuration timestamp of these resources,
    // and the server turns down an outdated one.
    const ResourcesPtr current(XRRGetScreenResourcesCurrent(display, root));
    XRRSetCrtcConfig(display,
                     current.get(),
                     current->crtcs[0],
                     CurrentTime,
                     0,
                     0,
                     mode,
                     RR_Rotate_0,
                     &output,
                     1);
    // With a client monitor, "MAIN" carries the primary flag itself, so the output gives it up (0
    // is none).
    XRRSetOutputPrimary(display, root, layout == Layout::realDesktop ? output : 0);
    if (layout != Layout::realDesktop) {
        setMainMonitor(mainRect.x, mainRect.y);
    }
    XSync(display, False);
}

void XvfbDesktop::forgetPrimary()
{
    XRRSetOutputPrimary(m_display.get(), DefaultRootWindow(m_display.get()), 0);
    XSync(m_display.get(), False);
}

std::string XvfbDesktop::mainName() const
{
    return m_layout == Layout::realDesktop ? "screen" : "MAIN"; // Xvfb's one output is "screen"
}

// What moves depends on the layout: just the monitor in `whole`, just the CRTC in `realDesktop`,
// both in `mainOnly`.
void XvfbDesktop::moveMain(int x, int y)
{
    if (m_layout != Layout::whole) {
        const Rect now = root();
        // The framebuffer grows before the CRTC moves, since the CRTC must lie inside it, and it
        // never shrinks here. Moving to 1920,0 on a 1920x1080 root gives max(1920, 3840) by
        // max(1080, 1080), so 3840x1080.
        setRoot(std::max(now.width, x + mainRect.width), std::max(now.height, y + mainRect.height));
        moveCrtc(x, y);
    }
    if (m_layout != Layout::realDesktop) {
        // Between these two calls other clients can see a desktop without "MAIN".
        deleteMonitor("MAIN");
        setMainMonitor(x, y);
    }
}

// A primary monitor "MAIN" claiming the server's one output.
void XvfbDesktop::setMainMonitor(int x, int y)
{
    Display *display = m_display.get();
    const Window root = DefaultRootWindow(display);
    const ResourcesPtr resources(XRRGetScreenResourcesCurrent(display, root));
    require(resources && resources->noutput >= 1, "no output");
    // The outputs array is part of the same allocation, with room for the one output asked for.
    const MonitorsPtr main(XRRAllocateMonitor(display, 1));
    main->name = XInternAtom(display, "MAIN", False);
    main->primary = True;
    main->x = x;
    main->y = y;
    main->width = mainRect.width;
    main->height = mainRect.height;
    main->mwidth = 508;
    main->mheight = 286;
    // Listing the output takes it from the server's automatic monitors, so "MAIN" replaces that
    // monitor and does not appear beside it.
    main->outputs[0] = resources->outputs[0];
    XRRSetMonitor(display, root, main.get());
    XSync(display, False);
}

// Asks for active monitors only; an empty result also stands for a failed query. The array is
// freed as a whole through its first entry.
std::vector<XvfbDesktop::Monitor> XvfbDesktop::monitors()
{
    Display *display = m_display.get();
    int count = 0;
    const MonitorsPtr list(XRRGetMonitors(display, DefaultRootWindow(display), True, &count));
    std::vector<Monitor> result;
    for (int i = 0; list && i < count; ++i) {
        const XRRMonitorInfo &info = list.get()[i];
        // The server names monitors by atom; the text is copied into the result before Xlib's
        // string is freed.
        const AtomNamePtr name(XGetAtomName(display, info.name));
        result.push_back({name.get(),
                          {info.x, info.y, info.width, info.height},
                          info.mwidth,
                          info.mheight,
                          info.automatic != 0});
    }
    return result;
}

std::optional<XvfbDesktop::Monitor> XvfbDesktop::monitor(const std::string &name)
{
    for (Monitor &monitor : monitors()) {
        if (monitor.name == name) {
            return monitor;
        }
    }
    return std::nullopt;
}

// Allocated with no outputs, so no CRTC stands behind it. A monitor that already has this name is
// replaced. The millimetres are whole numbers: 1920x1080 gives 480 by 270.
void XvfbDesktop::setMonitor(const std::string &name, Rect rect)
{
    Display *display = m_display.get();
    const MonitorsPtr info(XRRAllocateMonitor(display, 0));
    info->name = XInternAtom(display, name.c_str(), False);
    info->x = rect.x;
    info->y = rect.y;
    info->width = rect.width;
    info->height = rect.height;
    info->mwidth = rect.width / 4;
    info->mheight = rect.height / 4;
    XRRSetMonitor(display, DefaultRootWindow(display), info.get());
    XSync(display, False);
}

// The name must belong to an existing monitor: the server answers an unknown one with an X error,
// and Xlib's default handler then ends the program.
void XvfbDesktop::deleteMonitor(const std::string &name)
{
    Display *display = m_display.get();
    XRRDeleteMonitor(display,
                     DefaultRootWindow(display),
                     XInternAtom(display, name.c_str(), False));
    XSync(display, False);
}

// Queries the root window because the size Xlib keeps from connecting does not follow a resize by
// itself.
XvfbDesktop::Rect XvfbDesktop::root()
{
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    XGetGeometry(m_display.get(),
                 DefaultRootWindow(m_display.get()),
                 &root,
                 &x,
                 &y,
                 &width,
                 &height,
                 &border,
                 &depth);
    return {x, y, static_cast<int>(width), static_cast<int>(height)};
}

// CRTCs that are on must fit the new size. The last two arguments are millimetres in integer
// arithmetic: 1920 * 254 / 1000 = 487.
void XvfbDesktop::setRoot(int width, int height)
{
    XRRSetScreenSize(m_display.get(),
                     DefaultRootWindow(m_display.get()),
                     width,
                     height,
                     width * 254 / 1000,
                     height * 254 / 1000);
    XSync(m_display.get(), False);
}

std::vector<XvfbDesktop::Rect> XvfbDesktop::crtcs()
{
    Display *display = m_display.get();
    const ResourcesPtr resources(XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display)));
    std::vector<Rect> result;
    for (int i = 0; resources && i < resources->ncrtc; ++i) {
        const CrtcInfoPtr info(XRRGetCrtcInfo(display, resources.get(), resources->crtcs[i]));
        // A CRTC without a mode is switched off and has no rectangle to report.
        if (info && info->mode != 0) {
            result.push_back(
                {info->x, info->y, static_cast<int>(info->width), static_cast<int>(info->height)});
        }
    }
    return result;
}

// The framebuffer must already hold the CRTC at its new place; moveMain sees to that with setRoot.
// Mode, rotation and outputs are passed on as read, since the request replaces the whole
// configuration.
void XvfbDesktop::moveCrtc(int x, int y)
{
    Display *display = m_display.get();
    const ResourcesPtr resources(XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display)));
    require(resources && resources->ncrtc >= 1, "no CRTC");
    const CrtcInfoPtr info(XRRGetCrtcInfo(display, resources.get(), resources->crtcs[0]));
    require(info && info->mode != 0, "the CRTC shows nothing");
    XRRSetCrtcConfig(display,
                     resources.get(),
                     resources->crtcs[0],
                     CurrentTime,
                     x,
                     y,
                     info->mode,
                     info->rotation,
                     info->outputs,
                     info->noutput);
    XSync(display, False);
}

// Coordinates are relative to the root window. Xlib writes to each of the other variables as well,
// so they are needed although unused.
XvfbDesktop::Point XvfbDesktop::pointer()
{
    Window root = 0;
    Window child = 0;
    Point location;
    int windowX = 0;
    int windowY = 0;
    unsigned mask = 0;
    XQueryPointer(m_display.get(),
                  DefaultRootWindow(m_display.get()),
                  &root,
                  &child,
                  &location.x,
                  &location.y,
                  &windowX,
                  &windowY,
                  &mask);
    return location;
}

// Source window 0 makes the move unconditional, and the root as destination makes `to` absolute.
// The server may keep the pointer on its CRTC, so pointer() can report another place.
void XvfbDesktop::warpPointer(Point to)
{
    XWarpPointer(m_display.get(), 0, DefaultRootWindow(m_display.get()), 0, 0, 0, 0, to.x, to.y);
    XSync(m_display.get(), False);
}
