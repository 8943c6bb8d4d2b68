#pragma once

#include "ScreenCaptureService.h"

class MutterDisplayServer;

// Screen capture of the virtual monitors of a GNOME compositor, from their picture streams
// (PipeWire, in this process). Only our own displays can be captured: the compositor streams
// nothing else without asking the user.
class MutterCaptureService final : public ScreenCaptureService
{
public:
    explicit MutterCaptureService(MutterDisplayServer &displays);

    // Fails when the compositor is not on the bus.
    ShareableContent shareableContent() override;
    std::unique_ptr<CaptureStream> makeStream(DisplayId display,
                                              const StreamConfiguration &configuration,
                                              CaptureSink &sink) override;

private:
    MutterDisplayServer &m_displays;
};
