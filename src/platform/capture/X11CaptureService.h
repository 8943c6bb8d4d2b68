#pragma once

#include <string>

#include "ScreenCaptureService.h"

// Screen capture of an X server's monitors, through shared memory. The displays are those of the
// X11 display server given, which works on the same X server.
class X11CaptureService final : public ScreenCaptureService
{
public:
    struct Options
    {
        std::string displayName{}; // empty: $DISPLAY
    };

    explicit X11CaptureService(DisplayServer &displays);
    X11CaptureService(DisplayServer &displays, Options options);

    // Fails when no X server answers or it lacks an extension the capture needs.
    ShareableContent shareableContent() override;
    std::unique_ptr<CaptureStream> makeStream(DisplayId display,
                                              const StreamConfiguration &configuration,
                                              CaptureSink &sink) override;

private:
    DisplayServer &m_displays;
    Options m_options;
};
