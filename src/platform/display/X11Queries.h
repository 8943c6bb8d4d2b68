#pragma once

#include <optional>
#include <vector>

#include "X11Screen.h"

// What the X11 backends ask the server about its monitors, CRTCs and pointer, on whichever
// connection they hold: the display server, the pointer events and the capture ask through
// these. Each waits for the server's answer (the CRTCs one more time per CRTC).

// Active monitors in the server's order. The server must offer RandR 1.5.
std::vector<ScreenMonitor> queryMonitors(_XDisplay *display);
// CRTCs that show something.
std::vector<ScreenCrtc> queryCrtcs(_XDisplay *display);

struct PointerState
{
    PixelPoint position{};
    unsigned buttons = 0; // Xlib's key and button mask
};

// Empty when the pointer is on another screen of the server.
std::optional<PointerState> queryPointer(_XDisplay *display);
