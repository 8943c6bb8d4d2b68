#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <qcoro/qcorotask.h>

#include "core/Failure.h"
#include "core/PixelBuffer.h"
#include "core/SerialQueue.h"
#include "platform/capture/MediaTime.h"
#include "platform/capture/ScreenCaptureService.h"

class Clock;
class Scheduler;

// The capture of one display, in practice the extra display, handing every complete frame to
// its owner. Made and driven on the main thread; frames arrive on the queue
// "app.pendrowel.capture".
class ScreenCapture final : private CaptureSink
{
public:
    // How a picture source hands a frame on.
    struct Frame
    {
        std::shared_ptr<const PixelBuffer> pixels{}; // NV12, video range, from this capture
        MediaTime displayTime{};
        std::uint64_t hostTime = 0; // host clock, ns, when the frame was handed on
    };

    class Failure : public ::Failure
    {
    public:
        enum class Kind {
            notPermitted,
            displayNotFound,
        };

        static Failure notPermitted(const std::string &reason);
        static Failure displayNotFound();

        Kind kind() const { return m_kind; }

    private:
        Failure(Kind kind, std::string description);

        Kind m_kind;
    };

    struct Platform
    {
        ScreenCaptureService &service;
        Scheduler &main;
        const Clock &clock;
    };

    using FrameHandler = std::function<void(const Frame &)>;
    using StopHandler = std::function<void(const std::string &)>;

    static constexpr int queueDepth = 3;

    // onFrame runs on the capture's queue and must be safe there.
    ScreenCapture(Platform platform, FrameHandler onFrame);
    // Stops the stream; no frame arrives after this.
    ~ScreenCapture() override;

    ScreenCapture(const ScreenCapture &) = delete;
    ScreenCapture &operator=(const ScreenCapture &) = delete;

    // Told with the reason when the window system ends the stream by itself, on a thread of the
    // stream's. Settable at any time.
    void setOnStopped(StopHandler handler);

    // Throws Failure (notPermitted, displayNotFound), or the stream's CaptureError unchanged.
    // A stream still there from an earlier start is stopped first.
    QCoro::Task<> start(DisplayId displayID, int pixelsWide, int pixelsHigh, int framesPerSecond);
    // Returns once the stream is gone and every frame it handed on has been delivered.
    QCoro::Task<> stop();

    // Whether the capture sees the display at this width in points on two polls in a row, polled
    // 15 times at most, 0.2 s apart.
    static QCoro::Task<bool>
    settled(Platform platform, DisplayId displayID, std::int32_t pointsWide);

private:
    void didOutputSample(const CaptureSample &sample) override;
    void didStop(const std::string &reason) override;
    void dropStream();

    Platform m_platform;
    FrameHandler m_onFrame;
    std::mutex m_onStoppedMutex;
    StopHandler m_onStopped;
    std::atomic<bool> m_stopping = false;
    std::atomic<bool> m_closed = false; // going away: queued samples are dropped
    SerialQueue m_queue{"app.pendrowel.capture"};
    std::unique_ptr<CaptureStream> m_stream; // after the queue: gone before it
};
