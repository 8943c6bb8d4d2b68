#pragma once

#include <memory>
#include <string>

#include "SessionBackends/DesktopChoice.h"
#include "platform/capture/ScreenCaptureService.h"
#include "platform/display/DisplayServer.h"
#include "platform/input/PointerEvents.h"

// The display, capture and pointer services of one window system. The capture and the pointer
// events refer to the display server, which therefore goes last.
struct DesktopServices
{
    std::unique_ptr<DisplayServer> displays{};
    std::unique_ptr<ScreenCaptureService> captures{};
    std::unique_ptr<PointerEvents> pointerEvents{};
    // Which window system was chosen and why, in one line for the log.
    std::string choice{};

    // Looks at this login session once (its environment, and for a Wayland session the names on
    // its bus), chooses, and logs the choice on the error output.
    static DesktopServices forThisDesktop();
};

// The environment and bus names of this login session.
DesktopFindings findDesktop();
