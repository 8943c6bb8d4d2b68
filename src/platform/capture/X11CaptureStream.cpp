#include "X11CaptureStream.h"

#include <array>
#include <chrono>

#include <pthread.h>

#include "CaptureLog.h"
#include "PollUntil.h"
#include "ScreenSamples.h"
#include "StopSignal.h"
#include "X11CaptureConnection.h"
#include "X11Capturer.h"
#include "X11ScreenQueries.h"
#include "core/SerialQueue.h"

namespace {

// Sleeps until the deadline or the stop.
void waitUntil(std::chrono::steady_clock::time_point deadline, int stopped)
{
    std::array<pollfd, 1> watched{{{stopped, POLLIN, 0}}};
    pollUntil(watched, deadline);
}

} // namespace

X11CaptureStream::X11CaptureStream(std::string displayName,
                                   DisplayId display,
                                   const StreamConfiguration &configuration,
                                   CaptureSink &sink)
    : m_displayName(std::move(displayName))
    , m_display(display)
    , m_configuration(configuration)
    , m_sink(sink)
{}

X11CaptureStream::~X11CaptureStream()
{
    stopCapture();
}

void X11CaptureStream::addScreenOutput(SerialQueue &queue)
{
    m_queue = &queue;
}

void X11CaptureStream::startCapture()
{
    if (m_thread.joinable()) {
        throw CaptureError("the capture is running already");
    }
    checkStreamSettings(m_queue, m_configuration);
    auto connection = X11CaptureConnection::open(m_displayName);
    if (!connection) {
        throw CaptureError(connection.reason());
    }
    if (const Refusable<> capturable = checkExtensions(**connection); !capturable) {
        throw CaptureError(capturable.reason());
    }
    // Made here so that a failure reaches the caller; then the thread owns it alone.
    auto capturer =
        std::make_unique<X11Capturer>(*std::move(connection), m_display, m_configuration);
    m_thread = std::jthread([this, capturer = std::move(capturer)](std::stop_token stop) mutable {
        run(stop, *capturer);
        capturer.reset(); // its connection closes on the thread that used it
    });
}

void X11CaptureStream::stopCapture()
{
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

// At most one picture an interval, and an idle report each interval the monitor stays still. In
// between the thread waits for the X server: a drawing that lands after an idle tick is captured
// at once, once an interval has passed since the last picture, rather than at the next tick.
void X11CaptureStream::run(std::stop_token stop, X11Capturer &capturer)
{
    using Clock = std::chrono::steady_clock;
    pthread_setname_np(pthread_self(), "cap-x11");
    const StopSignal stopped(stop);
    const auto interval = frameInterval(m_configuration.minimumFrameInterval);
    auto nextPicture = Clock::now(); // no picture before this
    auto nextIdleReport = nextPicture;
    while (!stop.stop_requested()) {
        X11Capturer::Tick tick;
        try {
            tick = capturer.tick();
        } catch (const std::exception &error) { // no memory for a new size, for one
            tick.stopped = error.what();
        }
        if (tick.stopped) {
            qCInfo(lcCapture, "the capture stopped: %s", tick.stopped->c_str());
            m_sink.didStop(*tick.stopped);
            return;
        }
        const auto now = Clock::now();
        const bool picture = tick.sample && tick.sample->image;
        if (tick.sample && (picture || now >= nextIdleReport)) {
            m_queue->post([sink = &m_sink, sample = std::move(*tick.sample)] {
                sink->didOutputSample(sample);
            });
            nextIdleReport = now + interval;
        }
        if (picture) {
            nextPicture = std::max(nextPicture + interval, now);
        } else {
            capturer.waitForActivity(nextIdleReport, stopped.descriptor());
        }
        waitUntil(nextPicture, stopped.descriptor());
    }
}
