#pragma once

#include <memory>
#include <optional>
#include <string>

#include "harness/XvfbDesktop.h"

class BusConnectionCutter;

// The window system a whole session runs on, as the run's wrapper started it: an X server laid
// out as one main screen (with-xvfb), or GNOME's compositor (with-mutter), whose bus this
// process then reaches through a relay the test can cut. Made before the session's backends and
// let go after them.
class WholeSessionDesktop
{
public:
    WholeSessionDesktop();
    ~WholeSessionDesktop();

    WholeSessionDesktop(const WholeSessionDesktop &) = delete;
    WholeSessionDesktop &operator=(const WholeSessionDesktop &) = delete;

    // The X server's own view; null on GNOME's compositor.
    XvfbDesktop *xvfb() { return m_xvfb ? &*m_xvfb : nullptr; }

    // The RandR monitor of the session's extra display, on the X server.
    std::optional<XvfbDesktop::Monitor> extraMonitor();

    // Takes the session's extra display away the way the window system does without us: on X11
    // another client deletes its monitor; the compositor ends the sessions of a client whose bus
    // connection broke.
    void removeExtraDisplay();

private:
    std::optional<XvfbDesktop> m_xvfb;
    std::unique_ptr<BusConnectionCutter> m_busCutter;
    std::string m_busAddress; // this process's, given back at the end
};
