/*
 * Turns RandR's and Xlib's answers about monitors, CRTCs and the pointer into plain values.
 * Strings of ids are copied out of the Xlib structures, so the results do not depend on them.
 */
#include "X11Queries.h"

#include "XlibHandles.h"

std::vector<ScreenMonitor> queryMonitors(Display *display)
{
    std::vector<ScreenMonitor> list;
    int count = 0;
    // True asks for active monitors alone. A null answer skips the loop and gives an empty list.
    const XMonitorsPtr monitors(XRRGetMonitors(display, DefaultRootWindow(display), True, &count));
    for (int i = 0; monitors && i < count; ++i) {
        const XRRMonitorInfo &info = monitors.get()[i];
        list.push_back({.name = info.name,
                        .rect = {info.x, info.y, info.width, info.height},
                        .widthMm = info.mwidth,
                        .heightMm = info.mheight,
                        .primary = info.primary != 0,
                        .automatic = info.automatic != 0,
                        .outputs = {info.outputs, info.outputs + info.noutput}});
    }
    return list;
}

std::vector<ScreenCrtc> queryCrtcs(Display *display)
{
    std::vector<ScreenCrtc> list;
    // The "Current" request returns what the server already knows, without making it probe the
    // outputs again, which can be slow.
    const XResourcesPtr resources(
        XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display)));
    for (int i = 0; resources && i < resources->ncrtc; ++i) {
        const XCrtcInfoPtr info(XRRGetCrtcInfo(display, resources.get(), resources->crtcs[i]));
        // Mode 0 is a CRTC that is switched off. The information can also be null, as the CRTC is
        // asked for separately after the list was read.
        if (!info || info->mode == 0) {
            continue;
        }
        list.push_back({.id = resources->crtcs[i],
                        .rect = {info->x,
                                 info->y,
                                 static_cast<int>(info->width),
                                 static_cast<int>(info->height)},
                        .mode = info->mode,
                        .rotation = info->rotation,
                        .outputs = {info->outputs, info->outputs + info->noutput}});
    }
    return list;
}

// The window asked about is the root, so the window coordinates would repeat the root ones and are
// dropped. Xlib still needs a place to write them.
std::optional<PointerState> queryPointer(Display *display)
{
    Window root = 0;
    Window child = 0;
    PointerState state;
    int windowX = 0;
    int windowY = 0;
    if (!XQueryPointer(display,
                       DefaultRootWindow(display),
                       &root,
                       &child,
                       &state.position.x,
                       &state.position.y,
                       &windowX,
                       &windowY,
                       &state.buttons)) {
        return std::nullopt;
    }
    return state;
}
