#include "FrameSource.h"

#include <algorithm>

std::shared_ptr<FrameSource> FrameSource::create(std::weak_ptr<rtc::VideoSource> videoSource,
                                                 const Clock &clock,
                                                 Scheduler &scheduler)
{
    return std::make_shared<FrameSource>(Passkey{}, std::move(videoSource), clock, scheduler);
}

FrameSource::FrameSource(Passkey,
                         std::weak_ptr<rtc::VideoSource> videoSource,
                         const Clock &clock,
                         Scheduler &scheduler)
    : m_videoSource(std::move(videoSource))
    , m_clock(clock)
    , m_scheduler(scheduler)
{}

void FrameSource::push(std::shared_ptr<const PixelBuffer> pixels)
{
    {
        std::lock_guard lock(m_mutex);
        m_last = pixels;
        m_lastAt = std::chrono::nanoseconds(m_clock.hostTimeNs());
    }
    deliver(std::move(pixels));
}

// A push and a keep-alive tick can deliver at the same moment from two queues. Each takes a
// stamp later than every stamp given before, but no lock is held over the hand-over: the video
// source's copy of a repeated picture must not hold up the capture's next frame. The video
// source keeps the times that reach the encoder in order, whichever hand-over ends first.
void FrameSource::deliver(std::shared_ptr<const PixelBuffer> pixels)
{
    const std::shared_ptr<rtc::VideoSource> videoSource = m_videoSource.lock();
    if (!videoSource) {
        return;
    }
    const auto now = static_cast<std::int64_t>(m_clock.hostTimeNs());
    std::int64_t last = m_lastStampNs.load();
    std::int64_t stamp = std::max(now, last + 1);
    while (!m_lastStampNs.compare_exchange_weak(last, stamp)) {
        stamp = std::max(now, last + 1);
    }
    videoSource->onFrame({std::move(pixels), stamp});
}

void FrameSource::startKeepAlive()
{
    if (m_keepingAlive) {
        return;
    }
    m_keepingAlive = true;
    m_keepAlive = m_scheduler.repeatOn(m_queue, keepAliveInterval, [weak = weak_from_this()] {
        if (const auto source = weak.lock()) {
            source->tick();
        }
    });
}

void FrameSource::tick()
{
    const auto now = std::chrono::nanoseconds(m_clock.hostTimeNs());
    std::shared_ptr<const PixelBuffer> still;
    {
        std::lock_guard lock(m_mutex);
        if (!m_last || now - m_lastAt < stillAfter) {
            return;
        }
        m_lastAt = now;
        still = m_last;
    }
    deliver(std::move(still));
}

void FrameSource::stopKeepAlive()
{
    m_keepAlive.cancel();
    m_keepingAlive = false;
    forgetLast();
}

void FrameSource::forgetLast()
{
    std::lock_guard lock(m_mutex);
    m_last.reset();
}
