/*
 * Opens an X window that bypasses the window manager and turns its button and motion events into
 * plain records. Creating, mapping and destroying the window each go through one private display
 * connection, and XSync waits for the server to have handled the requests. nextEvent empties
 * Xlib's queue first and sleeps on the connection's socket only when the queue has nothing useful.
 */
#include "ProbeWindow.h"

#include <stdexcept>

#include <poll.h>

#include <X11/Xlib.h>

void ProbeWindow::Closer::operator()(_XDisplay *display) const
{
    XCloseDisplay(display);
}

ProbeWindow::ProbeWindow(XvfbDesktop::Rect rect, std::uint32_t rgb)
    : m_display(XOpenDisplay(nullptr))
{
    if (!m_display) {
        throw std::runtime_error("no X server at $DISPLAY");
    }
    Display *display = m_display.get();
    XSetWindowAttributes attributes{};
    // With override_redirect set, a window manager neither moves nor decorates the window, so rect
    // is where it really appears.
    attributes.override_redirect = True;
    attributes.background_pixel = rgb; // a 24-bit TrueColor screen takes 0xRRGGBB as it is
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    m_window = XCreateWindow(display,
                             DefaultRootWindow(display),
                             rect.x,
                             rect.y,
                             static_cast<unsigned>(rect.width),
                             static_cast<unsigned>(rect.height),
                             0,
                             CopyFromParent,
                             InputOutput,
                             CopyFromParent,
                             CWOverrideRedirect | CWBackPixel | CWEventMask,
                             &attributes);
    XMapRaised(display, m_window);
    XSync(display, False); // the server paints the background while it maps the window
}

ProbeWindow::~ProbeWindow()
{
    // The window goes while its display is still open; m_display closes the connection after this
    // body.
    XDestroyWindow(m_display.get(), m_window);
    XSync(m_display.get(), False);
}

std::optional<ProbeWindow::Event> ProbeWindow::nextEvent(std::chrono::milliseconds timeout)
{
    Display *display = m_display.get();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // XPending also reads what has arrived on the socket. Polling with events still queued
        // could sleep although one is ready. Other event types are dropped here.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ButtonPress || event.type == ButtonRelease) {
                const XButtonEvent &button = event.xbutton;
                // The state is from before the event: pressing button 1 alone reports 0, and its
                // release reports held(1), which is 256.
                return Event{event.type == ButtonPress ? Event::Kind::press : Event::Kind::release,
                             button.button,
                             {button.x_root, button.y_root},
                             button.state};
            }
            if (event.type == MotionNotify) {
                const XMotionEvent &motion = event.xmotion;
                return Event{Event::Kind::motion, 0, {motion.x_root, motion.y_root}, motion.state};
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The queue is read before the time is checked, so a timeout of zero still returns an
        // event that is already there.
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd readable{ConnectionNumber(display), POLLIN, 0};
        poll(&readable, 1, static_cast<int>(left.count()));
    }
}
