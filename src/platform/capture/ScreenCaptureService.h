#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CaptureSample.h"
#include "MediaTime.h"
#include "core/Failure.h"
#include "platform/display/DisplayServer.h"

class SerialQueue;

// What the capture can see: every display it could capture, at its size in points.
struct ShareableDisplay
{
    DisplayId id = 0;
    double widthPoints = 0;
    double heightPoints = 0;
};

struct ShareableContent
{
    std::vector<ShareableDisplay> displays{};
    std::optional<std::string> error{}; // set: the capture cannot look at all, and why
};

// How a stream captures: pictures of this many pixels in NV12 video range, at most one per
// minimum frame interval.
struct StreamConfiguration
{
    int pixelsWide = 0;
    int pixelsHigh = 0;
    MediaTime minimumFrameInterval{};
    bool showsCursor = true;
    int queueDepth = 3; // pictures a stream may have handed on and not yet got back
};

// A stream's failure, with the window system's own words; passed on unchanged.
class CaptureError : public Failure
{
public:
    using Failure::Failure;
};

// Receives what one stream produces.
class CaptureSink
{
public:
    virtual ~CaptureSink() = default;

    // On the output queue, one sample at a time.
    virtual void didOutputSample(const CaptureSample &sample) = 0;
    // On a thread of the stream's, once, when the stream ended by itself.
    virtual void didStop(const std::string &reason) = 0;
};

// One capture of one display. Dropping a stream stops it and returns when it has stopped.
class CaptureStream
{
public:
    virtual ~CaptureStream() = default;

    // Samples go to this queue from now on. Throws CaptureError.
    virtual void addScreenOutput(SerialQueue &queue) = 0;
    // Return once the stream runs, or has stopped and will hand on nothing more; both throw
    // CaptureError.
    virtual void startCapture() = 0;
    virtual void stopCapture() = 0;
};

// The window system's screen capture. Main thread only, streams included.
class ScreenCaptureService
{
public:
    virtual ~ScreenCaptureService() = default;

    virtual ShareableContent shareableContent() = 0;
    // The sink must outlive the stream.
    virtual std::unique_ptr<CaptureStream>
    makeStream(DisplayId display, const StreamConfiguration &configuration, CaptureSink &sink) = 0;
};
