/*
 * Keeps the screen capture of the extra display going through stops, mirroring and scale changes,
 * and ends the session when the picture cannot be had back. The methods that restart the capture
 * copy the shared pointers they need, check m_refitting, and hold it from before their first wait
 * until the capture was started or given up. After each wait they look at the session or the
 * outcome again, since the session may have stopped meanwhile. A run calls begin before
 * setCapture, whose callback copies the holder, and stopCapture before release.
 */
#include "CaptureWatch.h"

#include <utility>

#include "SessionTexts.h"
#include "TolvoDisplayKit/ScreenCapture.h"
#include "TolvoDisplayKit/VirtualDisplay.h"
#include "TolvoStream/sources/FrameSource.h"
#include "core/Clock.h"
#include "core/Detached.h"
#include "core/LogText.h"
#include "core/Placeholders.h"
#include "core/Scheduler.h"
#include "platform/rtc/MediaTracks.h"

using namespace std::chrono_literals;

namespace {

// After a resize the window system may end the capture while the display settles: this many
// restarts within this time of a resize are granted without counting.
constexpr auto refitGrace = 5s;
// Counted from the last refit that changed the size: its first three stops within the 5 seconds
// are free, a fourth one in that time counts like any other.
constexpr int graceRestarts = 3;
// The third counted stop of a session ends it.
constexpr int countedRestarts = 2;
constexpr auto mirroringWait = 800ms;

// Keeps `held` in the task's frame until the work ends.
QCoro::Task<> holding([[maybe_unused]] std::shared_ptr<void> held,
                      std::function<QCoro::Task<>()> work)
{
    // The work is a by-value parameter too, so the callable and what it captured also live until
    // the wait is over.
    co_await work();
}

} // namespace

CaptureWatch::CaptureWatch(Platform platform, const SessionOptions &options, Session session)
    : m_platform(platform)
    , m_options(options)
    , m_session(std::move(session))
    , m_scale(options.scale)
{}

// Comes before setCapture and showTestPicture: their callbacks copy m_holder, and one made with an
// empty holder would drop all it is told. The count of restarts is not reset here but in
// capturing.
void CaptureWatch::begin(std::weak_ptr<void> holder)
{
    m_holder = std::move(holder);
    m_scale = m_options.scale;
}

void CaptureWatch::setSources(std::shared_ptr<rtc::VideoSource> videoSource,
                              std::shared_ptr<FrameSource> frameSource)
{
    m_videoSource = std::move(videoSource);
    m_frameSource = std::move(frameSource);
}

void CaptureWatch::setCapture(std::shared_ptr<ScreenCapture> capture)
{
    // Told on a thread of the capture's; `this` is touched only on the main thread, while the
    // holder exists.
    capture->setOnStopped([this, holder = m_holder, &main = m_platform.main](
                              const std::string &reason) {
        // The reason is copied into the posted work, which runs after this callback has returned.
        // `main` is bound to the scheduler itself, so the capture's thread never reads a member
        // through `this`.
        main.post([this, holder, reason] {
            // The holder is kept weakly because it owns the watch, which owns the capture and so
            // this callback; a strong pointer would close a ring that never frees itself.
            if (std::shared_ptr<void> held = holder.lock()) {
                detach(holding(std::move(held), [this, reason] { return captureStopped(reason); }),
                       "a capture restart");
            }
        });
    });
    m_capture = std::move(capture);
}

// From here on refit and rescale act; before it both return without touching the capture. Only
// stops after this point count towards the end of the session.
void CaptureWatch::capturing()
{
    m_capturing = true;
    m_captureRestarts = 0;
}

void CaptureWatch::showTestPicture()
{
    if (!m_display) {
        return;
    }
    auto shown = m_platform.testPicture.show(*m_display,
                                             [this, holder = m_holder](const std::string &message) {
                                                 if (const auto held = holder.lock()) {
                                                     m_session.log(message);
                                                 }
                                             });
    // When no new picture could be shown, the one already there, if any, stays.
    if (shown) {
        m_window = std::move(shown);
    }
}

QCoro::Task<> CaptureWatch::stopCapture()
{
    m_window.reset();
    if (m_frameSource) {
        m_frameSource->stopKeepAlive();
    }
    // Cleared before the wait, so that a refit or a new scale asked for while the capture stops
    // returns at once and does not start it again.
    m_capturing = false;
    // The local copy keeps the capture alive through the wait, whatever happens to the member.
    if (const std::shared_ptr<ScreenCapture> capture = m_capture) {
        co_await capture->stop();
        m_capture.reset();
    }
}

void CaptureWatch::release()
{
    m_frameSource.reset();
    m_videoSource.reset();
    if (m_display) {
        // A suspended restart may still hold the display through its own copy, so resetting the
        // member need not destroy it. Without this line its handler would stay in place after the
        // release.
        m_display->setOnRemoved(nullptr);
        m_display.reset();
    }
}

void CaptureWatch::forgetLastFrame()
{
    // The keep-alive would send the old picture again.
    if (m_frameSource) {
        m_frameSource->forgetLast();
    }
}

// Turns an exception of the start into a returned text, so that callers reach the line that clears
// m_refitting on failure too. The size is in pixels: at scale 2 a display of 1280 by 720 points is
// captured at 2560 by 1440. The display is taken by reference, so the caller must hold it until
// the task ends.
QCoro::Task<std::optional<std::string>>
CaptureWatch::startCapture(std::shared_ptr<ScreenCapture> capture, const VirtualDisplay &display)
{
    try {
        co_await capture->start(display.displayID(),
                                m_scale * display.pointsWide(),
                                m_scale * display.pointsHigh(),
                                m_options.framesPerSecond);
    } catch (const std::exception &error) {
        co_return std::string(error.what());
    }
    co_return std::nullopt;
}

// Restarts a capture that stopped by itself, or ends the session. Outside the grace time the first
// two stops raise m_captureRestarts to 1 and 2 and are followed by a restart; the third makes it
// 3, above countedRestarts, and ends the session. A failed restart ends it at once, without
// another try.
QCoro::Task<> CaptureWatch::captureStopped(std::string reason)
{
    const std::shared_ptr<VirtualDisplay> display = m_display;
    const std::shared_ptr<ScreenCapture> capture = m_capture;
    if (!m_session.live() || m_refitting || !display || !capture) {
        co_return;
    }
    // Without any refit the 0 only fills the gap; the test of m_refitAt below then rules the grace
    // out.
    const auto sinceRefit = m_platform.clock.continuousNow() - m_refitAt.value_or(0ns);
    if (m_refitAt && sinceRefit < refitGrace && m_refitRestarts < graceRestarts) {
        ++m_refitRestarts;
        m_session.log(
            fillIn(sessionTexts::captureEndedWhileSettling, {{"reason", oneLine(reason)}}));
    } else {
        m_session.log(fillIn(sessionTexts::captureStoppedByItself, {{"reason", oneLine(reason)}}));
        ++m_captureRestarts;
    }
    // The grace spares only the count: a display that is offline or mirrored ends the session even
    // right after a resize.
    if (m_captureRestarts > countedRestarts || !display->isOnline() || display->isMirrored()) {
        co_await m_session.endByItself(std::string(sessionTexts::captureEnded));
        co_return;
    }
    // Held like a refit, so that a refit or a mirroring pause cannot drive the capture while
    // it starts again, and the stop reports of this start are dropped.
    m_refitting = true;
    const std::optional<std::string> failure = co_await startCapture(capture, *display);
    m_refitting = false;
    if (!failure) {
        m_session.log(sessionTexts::captureStartedAgain);
        co_return;
    }
    m_session.log(fillIn(sessionTexts::captureNotStartedAgain, {{"reason", oneLine(*failure)}}));
    co_await m_session.endByItself(std::string(sessionTexts::captureEnded));
}

// Pauses the capture while the display is taken out of mirroring, then starts it again. A call
// that finds another change under way does nothing, and a later call sees the mirroring if it is
// still there.
QCoro::Task<> CaptureWatch::checkNotMirrored()
{
    const std::shared_ptr<VirtualDisplay> display = m_display;
    const std::shared_ptr<ScreenCapture> capture = m_capture;
    if (!m_session.live() || m_refitting || !display || !capture || !display->isMirrored()) {
        co_return;
    }
    m_session.log(sessionTexts::mirroringPaused);
    m_refitting = true;
    co_await capture->stop();
    forgetLastFrame();
    m_session.releaseButton();
    try {
        display->makeExtended();
    } catch (const VirtualDisplay::Failure &) {
        // Whether it worked shows in the mirroring after the wait.
    }
    co_await m_platform.main.sleep(mirroringWait, {});
    // A refused makeExtended and one without effect look the same here: the display is still
    // mirrored after 800 ms, and the session ends with the capture stopped.
    if (display->isMirrored() || !m_session.running()) {
        m_refitting = false;
        co_await m_session.endByItself(std::string(sessionTexts::mirroringEnded));
        co_return;
    }
    const std::optional<std::string> failure = co_await startCapture(capture, *display);
    m_refitting = false;
    if (!failure) {
        m_session.log(sessionTexts::mirroringResumed);
        m_session.notice(sessionTexts::mirroringUndone);
        co_return;
    }
    m_session.log(fillIn(sessionTexts::captureNotResumed, {{"reason", oneLine(*failure)}}));
    co_await m_session.endByItself(std::string(sessionTexts::mirroringEnded));
}

// True means that the session carries on, not that the scale was taken: it is also the answer when
// the scale is already in force, nothing is captured yet or another change holds the guard.
// scale() tells what is in force.
QCoro::Task<bool> CaptureWatch::rescale(int scale)
{
    const std::shared_ptr<VirtualDisplay> display = m_display;
    const std::shared_ptr<ScreenCapture> capture = m_capture;
    const std::shared_ptr<rtc::VideoSource> videoSource = m_videoSource;
    if (scale == m_scale || !m_capturing || m_refitting || !display || !capture || !videoSource) {
        co_return true;
    }
    m_refitting = true;
    co_await capture->stop();
    if (!m_session.carriesOn()) {
        m_refitting = false;
        co_return false; // the session stops: the capture stays stopped
    }
    forgetLastFrame();
    // Set before the start, because startCapture works out its pixel size from m_scale.
    m_scale = scale;
    // The display's size now, which a refit may have changed.
    videoSource->adaptOutputFormat(scale * display->pointsWide(),
                                   scale * display->pointsHigh(),
                                   m_options.framesPerSecond);
    // A failed start is only logged: the session goes on without a picture, the new scale stays in
    // force and the result is still true.
    if (const std::optional<std::string> failure = co_await startCapture(capture, *display)) {
        m_session.log(fillIn(sessionTexts::pictureRestartFailed, {{"reason", oneLine(*failure)}}));
    }
    m_refitting = false;
    if (!m_session.carriesOn()) {
        // The stop has passed the capture by now; what started here is stopped here.
        co_await capture->stop();
        co_return false;
    }
    co_return true;
}
