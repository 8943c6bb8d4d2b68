#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/ScreenCaptureService.h"

// A screen capture in memory: scripted answers of the content query, refusals of the stream's
// steps, and samples and stop reports that a test sends through the streams it made.
class SimCaptureService final : public ScreenCaptureService
{
public:
    struct Faults
    {
        std::optional<std::string> addOutputFails{};
        std::optional<std::string> startFails{};
        std::optional<std::string> stopFails{};
    };

    struct MadeStream
    {
        DisplayId display = 0;
        StreamConfiguration configuration{};
    };

    SimCaptureService();
    ~SimCaptureService() override;

    Faults faults;
    // Answers of the next queries, in order; once they are used up, `content` answers.
    std::deque<ShareableContent> scripted;
    ShareableContent content;
    int queries = 0;
    std::vector<MadeStream> made;
    int stopsAsked = 0;
    // Runs once, on the caller's thread, as the next stream stops: what the main loop would run
    // while a stop that takes its time is awaited.
    std::function<void()> whileStopping;

    // Whether a stream was started and has not been stopped or dropped.
    bool running() const;
    // Hands the sample to the running stream's output queue and waits until the queue ran it.
    void emitSample(const CaptureSample &sample);
    // The window system reports, from a thread of its own, that the latest stream ended: as a
    // late report would, even when that stream is already stopped or dropped.
    void emitStop(const std::string &reason);

    ShareableContent shareableContent() override;
    std::unique_ptr<CaptureStream> makeStream(DisplayId display,
                                              const StreamConfiguration &configuration,
                                              CaptureSink &sink) override;

private:
    class Stream;

    Stream *m_running = nullptr;
    CaptureSink *m_latestSink = nullptr;
};

// A sample as the capture hands on a new picture, with a 2 × 2 picture unless given one.
CaptureSample screenSample(std::vector<FrameInfo> attachments = {{frameStatus::complete}});
