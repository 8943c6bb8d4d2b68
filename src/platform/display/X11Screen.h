#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Geometry.h"

// Xlib's Display, declared the way Xlib declares it, so that no X header leaks from here.
struct _XDisplay;

struct XDisplayCloser
{
    void operator()(_XDisplay *display) const;
};

using XDisplayPtr = std::unique_ptr<_XDisplay, XDisplayCloser>;

// Atoms, outputs, CRTCs and modes are all XIDs.
using XId = unsigned long;

struct ScreenMonitor
{
    XId name = 0;
    PixelRect rect{};
    int widthMm = 0;
    int heightMm = 0;
    bool primary = false;
    bool automatic = false; // made by the server for a CRTC, not set by a client
    std::vector<XId> outputs{};
};

// Null when no monitor has that name.
const ScreenMonitor *findMonitor(const std::vector<ScreenMonitor> &monitors, XId name);
// X has no mirror sets: a monitor showing exactly another one's rectangle mirrors it.
bool isMirrored(const std::vector<ScreenMonitor> &monitors, XId name);
// The primary monitor; without one, the first that shows an output (a real screen: a monitor
// that only a client set, as ours, shows none); else the first. Null when there is none.
const ScreenMonitor *mainMonitor(const std::vector<ScreenMonitor> &monitors);

struct ScreenCrtc
{
    XId id = 0;
    PixelRect rect{};
    XId mode = 0;
    unsigned short rotation = 0;
    std::vector<XId> outputs{};
};

// The X screen as plain values: the one place where the display backend speaks Xlib and RandR.
// Main thread only. Every change waits for the server's answer and tells whether it was taken.
class X11Screen
{
public:
    // Null when no X server answers at `displayName` (empty: $DISPLAY).
    static std::unique_ptr<X11Screen> open(const std::string &displayName);
    virtual ~X11Screen();

    X11Screen(const X11Screen &) = delete;
    X11Screen &operator=(const X11Screen &) = delete;

    // RandR 1.5, which brings monitors.
    bool hasMonitors() const { return m_hasMonitors; }

    // Active monitors in the server's order.
    std::vector<ScreenMonitor> monitors();
    // CRTCs that show something.
    std::vector<ScreenCrtc> crtcs();
    PixelSize rootSize();

    PixelSize maxRootSize() const { return m_maxRootSize; }

    XId atom(const std::string &name);
    std::string atomName(XId atom);
    std::string outputName(XId output);
    // The EDID manufacturer id of the output's monitor; 0 without EDID.
    std::uint32_t edidVendor(XId output);

    // Empty when the pointer is on another screen of the server.
    std::optional<PixelPoint> pointer();
    void warpPointer(PixelPoint location);

    bool setRootSize(PixelSize size);
    // Virtual so that a test can have it refused, as a server short of memory would.
    virtual bool setMonitor(const ScreenMonitor &monitor);
    bool deleteMonitor(XId name);
    bool moveCrtc(const ScreenCrtc &crtc, PixelPoint to);

    // Other clients see the changes made while a grab lives as one.
    class Grab
    {
    public:
        explicit Grab(X11Screen &screen);
        ~Grab();

        Grab(const Grab &) = delete;
        Grab &operator=(const Grab &) = delete;

    private:
        _XDisplay *m_display;
    };

protected:
    explicit X11Screen(XDisplayPtr display);

private:
    XDisplayPtr m_display;
    unsigned long m_root = 0;
    bool m_hasMonitors = false;
    PixelSize m_maxRootSize{};
    double m_mmPerPixel = 0.254; // kept when the root grows, so the DPI stays
};
