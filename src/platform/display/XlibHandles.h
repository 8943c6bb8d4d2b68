#pragma once

// Private to the X11 backends' .cpp files (display and capture), and included last there: Xlib's
// macros (None, Bool, Status, Success ...) break Qt and the standard library.

#include <memory>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

template<auto release>
struct XDeleter
{
    template<class T>
    void operator()(T *handle) const
    {
        release(handle);
    }
};

using XMonitorsPtr = std::unique_ptr<XRRMonitorInfo, XDeleter<XRRFreeMonitors>>;
using XResourcesPtr = std::unique_ptr<XRRScreenResources, XDeleter<XRRFreeScreenResources>>;
using XCrtcInfoPtr = std::unique_ptr<XRRCrtcInfo, XDeleter<XRRFreeCrtcInfo>>;
using XOutputInfoPtr = std::unique_ptr<XRROutputInfo, XDeleter<XRRFreeOutputInfo>>;
template<class T>
using XFreePtr = std::unique_ptr<T, XDeleter<XFree>>;

// Xlib reports protocol errors through one process-wide handler with no user data. A trap
// catches the errors of the requests its display makes while it lives, on this thread, and
// hands every other error to the handler it replaced, which it puts back at the end.
class XErrorTrap
{
public:
    explicit XErrorTrap(Display *display);
    ~XErrorTrap();

    XErrorTrap(const XErrorTrap &) = delete;
    XErrorTrap &operator=(const XErrorTrap &) = delete;

    // Waits for the server's answers to everything sent so far.
    bool failed();

private:
    static int record(Display *display, XErrorEvent *error);

    Display *m_display;
    XErrorTrap *m_outer;
    XErrorHandler m_previous;
    bool m_failed = false;
};
