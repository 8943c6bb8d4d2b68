#include "WholeSessionDesktop.h"

#include <cstdlib>
#include <stdexcept>

#include "support/BusConnectionCutter.h"
#include "support/DesktopBackend.h"

WholeSessionDesktop::WholeSessionDesktop()
{
    if (backendName() == "X11") {
        m_xvfb.emplace();
        m_xvfb->layOut(XvfbDesktop::Layout::whole);
        return;
    }
    // The program finds the compositor on the session bus by itself; it is given the relay's
    // address for it before its backends are made.
    m_busCutter = std::make_unique<BusConnectionCutter>(); // throws without a session bus
    m_busAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("DBUS_SESSION_BUS_ADDRESS", m_busCutter->address().c_str(), 1);
}

WholeSessionDesktop::~WholeSessionDesktop()
{
    if (m_busCutter) {
        setenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.c_str(), 1);
    }
}

std::optional<XvfbDesktop::Monitor> WholeSessionDesktop::extraMonitor()
{
    if (!m_xvfb) {
        return std::nullopt;
    }
    for (XvfbDesktop::Monitor &monitor : m_xvfb->monitors()) {
        if (!monitor.automatic && monitor.name != "MAIN") {
            return monitor;
        }
    }
    return std::nullopt;
}

void WholeSessionDesktop::removeExtraDisplay()
{
    if (m_busCutter) {
        m_busCutter->cut();
        return;
    }
    const auto monitor = extraMonitor();
    if (!monitor) {
        throw std::runtime_error("the X server shows no extra display to remove");
    }
    m_xvfb->deleteMonitor(monitor->name);
}
