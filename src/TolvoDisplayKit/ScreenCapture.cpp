/*
 * Captures one display through the platform's capture service and passes accepted samples to the
 * owner's frame handler. Starting checks that the display can be captured, drops an earlier
 * stream, then creates a new one whose samples come back through the capture queue. Two atomic
 * flags connect the main thread with the stream's callbacks: one drops samples during destruction,
 * the other silences the report of an ending that was asked for. A separate poll tells when a
 * display has settled at an expected width, and is meant for before a start.
 */
#include "ScreenCapture.h"

#include <algorithm>
#include <chrono>

#include "DisplayKitTexts.h"
#include "core/Clock.h"
#include "core/Placeholders.h"
#include "core/Scheduler.h"

using namespace std::chrono_literals;

namespace {

constexpr int settlePolls = 15;
constexpr auto settleWait = 200ms;

// A sample goes on as a frame unless it is not the screen's, carries no picture, or its first
// frame information says, with a number, that it is anything but complete.
bool accepted(const CaptureSample &sample)
{
    if (sample.kind != SampleKind::screen || !sample.valid || !sample.image) {
        return false;
    }
    if (!sample.attachments || sample.attachments->empty()) {
        return true;
    }
    const auto &status = sample.attachments->front().status;
    // A missing status, or one that holds something other than a 64-bit integer, leaves the
    // pointer null, and the sample passes.
    const auto *number = status ? std::get_if<std::int64_t>(&*status) : nullptr;
    return !number || *number == frameStatus::complete;
}

// Both the id and the width must match: during a size change the display can be listed already
// while still at its old width. A failed query counts as not shown.
bool shows(const ShareableContent &content, DisplayId display, std::int32_t pointsWide)
{
    return !content.error
        && std::any_of(content.displays.begin(), content.displays.end(), [&](const auto &shown) {
               return shown.id == display && shown.widthPoints == pointsWide;
           });
}

} // namespace

ScreenCapture::Failure::Failure(Kind kind, std::string description)
    : ::Failure(std::move(description))
    , m_kind(kind)
{}

ScreenCapture::Failure ScreenCapture::Failure::notPermitted(const std::string &reason)
{
    return {Kind::notPermitted, fillIn(displayKitTexts::captureNotAllowed, {{"reason", reason}})};
}

ScreenCapture::Failure ScreenCapture::Failure::displayNotFound()
{
    return {Kind::displayNotFound, std::string(displayKitTexts::displayNotCapturable)};
}

ScreenCapture::ScreenCapture(Platform platform, FrameHandler onFrame)
    : m_platform(platform)
    , m_onFrame(std::move(onFrame))
{}

ScreenCapture::~ScreenCapture()
{
    // Both flags go up before the stream is dropped, so that callbacks during the teardown neither
    // hand on a frame nor report a stop.
    m_closed = true;
    m_stopping = true;
    m_stream.reset();
}

void ScreenCapture::setOnStopped(StopHandler handler)
{
    std::lock_guard lock(m_onStoppedMutex);
    m_onStopped = std::move(handler);
}

QCoro::Task<>
ScreenCapture::start(DisplayId displayID, int pixelsWide, int pixelsHigh, int framesPerSecond)
{
    m_stopping = false;
    // The checks come before the old stream is dropped, so a start refused here leaves that stream
    // in place.
    const ShareableContent content = m_platform.service.shareableContent();
    if (content.error) {
        throw Failure::notPermitted(*content.error);
    }
    const bool listed = std::any_of(content.displays.begin(),
                                    content.displays.end(),
                                    [&](const auto &shown) { return shown.id == displayID; });
    if (!listed) {
        throw Failure::displayNotFound();
    }
    // A stream the window system ended still holds its place until now; one still running
    // would go on handing out frames.
    dropStream();
    const StreamConfiguration configuration{
        .pixelsWide = pixelsWide,
        .pixelsHigh = pixelsHigh,
        .minimumFrameInterval = {1, framesPerSecond},
        .showsCursor = true,
        .queueDepth = queueDepth,
    };
    std::unique_ptr<CaptureStream> stream =
        m_platform.service.makeStream(displayID, configuration, *this);
    stream->addScreenOutput(m_queue);
    stream->startCapture();
    // Kept only once the capture has started: if a step above throws, the new stream dies with
    // this scope and m_stream stays empty.
    m_stream = std::move(stream);
    co_return;
}

QCoro::Task<> ScreenCapture::stop()
{
    // Set before the stream is told to stop, or didStop could report this wanted ending to the
    // owner as a failure.
    m_stopping = true;
    dropStream();
    co_return;
}

void ScreenCapture::dropStream()
{
    if (!m_stream) {
        return;
    }
    try {
        m_stream->stopCapture();
    } catch (const CaptureError &) {
        // Dropped either way.
    }
    m_stream.reset();
    m_queue.postSync([] {}); // what the stream handed on before it stopped is delivered now
}

// With polls that miss, match, match, the answer is true at the third, after 0.4 s. A miss between
// two matches starts the pair over. When no pair turns up, the wait also follows the last poll, so
// false comes after about 3 s of sleeping.
QCoro::Task<bool>
ScreenCapture::settled(Platform platform, DisplayId displayID, std::int32_t pointsWide)
{
    bool matchedBefore = false;
    for (int poll = 0; poll < settlePolls; ++poll) {
        const bool matches = shows(platform.service.shareableContent(), displayID, pointsWide);
        if (matches && matchedBefore) {
            co_return true;
        }
        matchedBefore = matches;
        co_await platform.main.sleep(settleWait, {});
    }
    co_return false;
}

void ScreenCapture::didOutputSample(const CaptureSample &sample)
{
    if (m_closed || !accepted(sample)) {
        return;
    }
    m_onFrame(Frame{sample.image, sample.displayTime, m_platform.clock.hostTimeNs()});
}

void ScreenCapture::didStop(const std::string &reason)
{
    if (m_stopping) {
        return;
    }
    StopHandler handler;
    {
        // The handler is copied under the lock and called outside it, so it may itself call
        // setOnStopped without blocking on the same mutex.
        std::lock_guard lock(m_onStoppedMutex);
        handler = m_onStopped;
    }
    if (handler) {
        handler(reason);
    }
}
