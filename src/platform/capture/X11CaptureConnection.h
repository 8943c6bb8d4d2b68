#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <span>
#include <string>

#include "core/Refusable.h"
#include "platform/display/X11Screen.h"

// A connection to the X server that the capture holds for itself, used by one thread at a time.
//
// Xlib's defaults end the process on a refused request (the process-wide error handler) and on a
// broken connection (the I/O error handler and the exit handler). Here a refused request is only
// noted, for the caller to ask about, and a broken connection only marks the connection broken:
// its calls then return failures, and the capture reports that it stopped.
class X11CaptureConnection
{
public:
    // Refused when no X server answers.
    static Refusable<std::unique_ptr<X11CaptureConnection>> open(const std::string &displayName);
    ~X11CaptureConnection();

    X11CaptureConnection(const X11CaptureConnection &) = delete;
    X11CaptureConnection &operator=(const X11CaptureConnection &) = delete;

    _XDisplay *display() const { return m_display.get(); }

    bool isBroken() const { return m_broken; }

    // Waits for the server's answers to everything sent so far; true when it refused one of the
    // requests since the last call.
    bool refusedSinceLastCheck();

    // Waits until an event is there to be taken, `deadline` has come or one of the `wakes` has
    // become readable, whichever is first. The event stays for the caller to take.
    void waitForEvent(std::chrono::steady_clock::time_point deadline, std::span<const int> wakes);

private:
    struct Hooks; // Xlib's callbacks

    explicit X11CaptureConnection(XDisplayPtr display);

    XDisplayPtr m_display;
    std::atomic<bool> m_broken = false;
    std::atomic<bool> m_refused = false;
};
