#pragma once

#include <memory>
#include <string>

#include "platform/capture/ScreenCaptureService.h"
#include "platform/display/DisplayServer.h"
#include "platform/input/PointerEvents.h"

// The window system a test of the real backends runs on, with the display, capture and pointer
// services of its backend: X11 when the wrapper started Xvfb (tests/support/with-xvfb), GNOME's
// compositor when it started mutter (tests/support/with-mutter). Each starts from a main screen
// of 1920 × 1080 pixels at the origin.
class DesktopBackend
{
public:
    // The backend the wrapper's environment offers; throws when there is none.
    static std::unique_ptr<DesktopBackend> fromEnvironment();
    virtual ~DesktopBackend() = default;

    virtual std::string name() const = 0;
    virtual DisplayServer &displays() = 0;
    virtual ScreenCaptureService &capture() = 0;
    virtual PointerEvents &pointer() = 0;
    // Removes our display the way the window system does without us: X11 deletes its monitor
    // from another client; the compositor ends its sessions when their bus connection breaks.
    virtual void removeFromOutside(DisplayId display) = 0;
};

// "X11" or "Mutter", for naming a table's cases; throws when there is none.
std::string backendName();
