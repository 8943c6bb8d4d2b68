#pragma once

#include "platform/capture/ScreenCaptureService.h"
#include "platform/display/DisplayServer.h"
#include "platform/input/PointerEvents.h"

// The services of a desktop whose window system this program cannot serve: there are no displays
// to ask about, no extra display can be made (a session fails with the "no virtual display
// support" failure), nothing can be captured and no pointer event can be posted.
class UnsupportedDisplayServer final : public DisplayServer
{
public:
    bool virtualDisplaysSupported() override { return false; }

    std::unique_ptr<VirtualDisplayHandle> createVirtualDisplay(const VirtualDisplayDescriptor &,
                                                               TerminationHandler) override
    {
        return nullptr;
    }

    std::vector<DisplayId> onlineDisplays() override { return {}; }

    RectF bounds(DisplayId) override { return {}; }

    bool isInMirrorSet(DisplayId) override { return false; }

    DisplayId mainDisplay() override { return 0; }

    bool isBuiltin(DisplayId) override { return false; }

    std::uint32_t vendorNumber(DisplayId) override { return 0; }

    std::string screenName(DisplayId) override { return {}; }

    std::unique_ptr<DisplayConfiguration> beginConfiguration() override { return nullptr; }

    std::optional<PointF> pointerLocation() override { return std::nullopt; }

    bool pointerCanReach(PointF) override { return false; }

    void warpPointer(PointF) override {}
};

class UnsupportedCaptureService final : public ScreenCaptureService
{
public:
    ShareableContent shareableContent() override
    {
        return {.error = "this desktop has no window system that can be captured"};
    }

    // Never asked: a capture looks at the shareable content first.
    std::unique_ptr<CaptureStream>
    makeStream(DisplayId, const StreamConfiguration &, CaptureSink &) override
    {
        return nullptr;
    }
};

class UnsupportedPointerEvents final : public PointerEvents
{
public:
    bool isTrusted() override { return false; }

    void askForTrust() override {}

    bool postMouse(Mouse, DisplayId, PointF) override { return false; }

    bool postScroll(std::int32_t, std::int32_t) override { return false; }
};
