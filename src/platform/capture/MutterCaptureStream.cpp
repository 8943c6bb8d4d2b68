/*
 * Captures one virtual monitor on a thread of its own and hands its pictures to the sink through a
 * serial queue. The output queue has to be set before the start; starting claims the display's
 * pictures, and the thread holds that claim until it ends. The loop keeps at most one unsent
 * picture, converts it to NV12 when its time comes, and sends idle reports while nothing changes.
 * It ends on a stop request, when the display goes or when the picture stream ends; in the last
 * two cases it tells the sink why.
 */
#include "MutterCaptureStream.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include <gst/video/video.h>

#include <pthread.h>

#include "CaptureLog.h"
#include "Nv12Converter.h"
#include "Nv12Pool.h"
#include "ScreenSamples.h"
#include "core/SerialQueue.h"
#include "platform/display/PipeWireConsumer.h"

using namespace std::chrono_literals;

namespace {

// The longest wait for a picture between looks at the stop.
constexpr auto stopLatency = 50ms;
// A stream that ends may do so just before the compositor says the display went.
constexpr auto removalNewsWait = 1s;

// Converts a BGRx picture into a free NV12 picture of the configured size; null when none is
// free or the picture cannot be read.
std::shared_ptr<Nv12Buffer> convert(GstSample *sample,
                                    Nv12Converter &converter,
                                    Nv12Pool &pool,
                                    const StreamConfiguration &configuration)
{
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample))
        || GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_BGRx) {
        return nullptr;
    }
    std::shared_ptr<Nv12Buffer> target =
        pool.acquire(configuration.pixelsWide, configuration.pixelsHigh);
    GstVideoFrame frame;
    // The target is taken first: if none is free, the test stops before mapping and there is
    // nothing to unmap.
    if (!target
        || !gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
        return nullptr;
    }
    // Points into the mapped frame without copying, so it is valid only until the unmap below.
    const BgrxImage image{static_cast<std::uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                          GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0),
                          GST_VIDEO_FRAME_WIDTH(&frame),
                          GST_VIDEO_FRAME_HEIGHT(&frame)};
    converter.convert(image, *target);
    gst_video_frame_unmap(&frame);
    return target;
}

} // namespace

MutterCaptureStream::MutterCaptureStream(std::shared_ptr<MutterDesktop> desktop,
                                         DisplayId display,
                                         const StreamConfiguration &configuration,
                                         CaptureSink &sink)
    : m_desktop(std::move(desktop))
    , m_display(display)
    , m_configuration(configuration)
    , m_sink(sink)
{}

MutterCaptureStream::~MutterCaptureStream()
{
    stopCapture();
}

void MutterCaptureStream::addScreenOutput(SerialQueue &queue)
{
    // Borrowed: the queue must outlive the capture, whose thread posts to it.
    m_queue = &queue;
}

void MutterCaptureStream::startCapture()
{
    // A thread that ended by itself stays joinable, so stopCapture must come before another start
    // even after didStop.
    if (m_thread.joinable()) {
        throw CaptureError("the capture is running already");
    }
    checkStreamSettings(m_queue, m_configuration);
    if (!m_desktop) {
        throw CaptureError("GNOME's compositor does not answer on the session bus");
    }
    // Claimed before the thread starts, so that a refusal reaches the caller as an exception and
    // leaves nothing running.
    auto claimed = m_desktop->claimPictures(m_display);
    if (!claimed) {
        throw CaptureError(claimed.reason());
    }
    m_thread = std::jthread([this, pictures = *std::move(claimed)](std::stop_token stop) mutable {
        run(stop, *pictures);
        pictures.reset(); // the display may change size again
    });
}

void MutterCaptureStream::stopCapture()
{
    // Returns once the thread is done, so no further sample is posted afterwards; those already
    // posted may still run, and the sink must outlive them. It must not be called from didStop,
    // which runs on the capture thread and would be joining itself.
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

// At most one picture an interval, the newest, and an idle report each interval without one.
void MutterCaptureStream::run(std::stop_token stop, MutterDesktop::Pictures &pictures)
{
    using Clock = std::chrono::steady_clock;
    pthread_setname_np(pthread_self(), "cap-mutter");
    const auto interval = frameInterval(m_configuration.minimumFrameInterval);
    Nv12Converter converter;
    // One picture more than the queue depth leaves one to fill while that many are still held by
    // readers.
    Nv12Pool pool(m_configuration.queueDepth + 1);
    PipeWireConsumer &consumer = pictures.consumer();
    // The monitor may be still now, and then nothing new comes: start from what it shows.
    glib::GstSamplePtr waiting = consumer.newest();
    // Both times are due at once: the first pass sends the picture on show, or an idle report if
    // there is none.
    auto nextPicture = Clock::now();
    auto nextIdleReport = nextPicture;
    const auto post = [&](CaptureSample sample) {
        m_queue->post(
            [sink = &m_sink, sample = std::move(sample)] { sink->didOutputSample(sample); });
    };
    while (!stop.stop_requested()) {
        // Asks without waiting, so that a removed display is noticed even when its stream does not
        // end.
        if (pictures.waitUntilGone(0ms)) {
            qCInfo(lcCapture, "the capture stopped: %s", displayRemoved);
            m_sink.didStop(displayRemoved);
            return;
        }
        auto now = Clock::now();
        if (waiting && now >= nextPicture) {
            if (const auto picture = convert(waiting.get(), converter, pool, m_configuration)) {
                post(screenSample(frameStatus::complete, picture));
                waiting.reset();
                // Counting on from the due time keeps the rhythm: at 33 ms, a picture due at 100
                // but sent at 105 makes the next due at 133. After a long pause, as when it is
                // sent at 200, `now` wins, and the missed intervals are not made up in a burst.
                nextPicture = std::max(nextPicture + interval, now);
                nextIdleReport = now + interval;
            } else {
                // The picture stays in `waiting` and is tried again an interval later, unless a
                // newer one replaces it.
                nextPicture = now + interval; // no free picture: skipped, as a tick on X11
            }
        } else if (now >= nextIdleReport) {
            post(screenSample(frameStatus::idle, nullptr));
            nextIdleReport = now + interval;
        }
        now = Clock::now();
        // A waiting picture may be due before the next idle report; without one, only the report
        // sets the time. A time already past is clamped to no wait.
        const auto until = waiting ? std::min(nextPicture, nextIdleReport) : nextIdleReport;
        const auto wait = std::clamp<Clock::duration>(until - now, 0ns, stopLatency);
        PipeWireConsumer::Pulled pulled = consumer.pull(wait);
        if (pulled.ended) {
            // The stream's end can arrive before the news of the removal, so this waits up to a
            // second for it, in order to report the removal instead of the stream's own reason.
            const std::string reason =
                pictures.waitUntilGone(removalNewsWait) ? displayRemoved : *pulled.ended;
            qCInfo(lcCapture, "the capture stopped: %s", reason.c_str());
            m_sink.didStop(reason);
            return;
        }
        if (pulled.sample) {
            // Replaces a picture not yet sent, so the newest one goes out when the interval is
            // over.
            waiting = std::move(pulled.sample);
        }
    }
}
