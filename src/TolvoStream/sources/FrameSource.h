#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "core/Clock.h"
#include "core/PixelBuffer.h"
#include "core/Scheduler.h"
#include "core/SerialQueue.h"
#include "platform/rtc/MediaTracks.h"

// The one door through which every picture enters the session's video source. Each delivery is
// stamped with the uptime of its own moment. The last picture is kept so that a still screen,
// which the capture stops delivering, is sent again about once a second from the frame source's
// own keep-alive queue.
class FrameSource : public std::enable_shared_from_this<FrameSource>
{
    struct Passkey
    {};

public:
    static constexpr auto keepAliveInterval = std::chrono::seconds(1);
    static constexpr auto stillAfter = std::chrono::milliseconds(950);

    // The video source is held weakly: once it is gone, deliveries are dropped.
    static std::shared_ptr<FrameSource>
    create(std::weak_ptr<rtc::VideoSource> videoSource, const Clock &clock, Scheduler &scheduler);
    FrameSource(Passkey,
                std::weak_ptr<rtc::VideoSource> videoSource,
                const Clock &clock,
                Scheduler &scheduler);

    // From the producer's queue: keeps the picture and sends it at once.
    void push(std::shared_ptr<const PixelBuffer> pixels);
    void startKeepAlive();
    // Stops the keep-alive and forgets the last picture.
    void stopKeepAlive();
    // While the capture pauses or restarts, nothing of the old picture may be sent again.
    void forgetLast();

private:
    void deliver(std::shared_ptr<const PixelBuffer> pixels);
    void tick();

    std::weak_ptr<rtc::VideoSource> m_videoSource;
    const Clock &m_clock;
    Scheduler &m_scheduler;
    SerialQueue m_queue{"app.pendrowel.keepalive"};
    Timer m_keepAlive; // main thread only
    bool m_keepingAlive = false;

    std::mutex m_mutex; // guards the last picture and when it went out
    std::shared_ptr<const PixelBuffer> m_last;
    std::chrono::nanoseconds m_lastAt{0};

    std::atomic<std::int64_t> m_lastStampNs{0}; // the latest stamp given to any delivery
};
