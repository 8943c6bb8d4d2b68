// The session's watch over its picture: a capture that stops by itself, a capture device that
// stops, an extra display that falls into mirroring, and the refit of the extra display to the
// car's window. One guard, `m_refitting`, lets only one of them drive the capture at a time; a
// stop report that arrives meanwhile is dropped, not kept for later.
#include <chrono>

#include "FrameSource.h"
#include "SessionTexts.h"
#include "StreamSession.h"
#include "TolvoDisplayKit/PointerInjector.h"
#include "TolvoDisplayKit/ScreenCapture.h"
#include "TolvoDisplayKit/VirtualDisplay.h"
#include "core/Clock.h"
#include "core/Numbers.h"
#include "core/Placeholders.h"
#include "core/Scheduler.h"
#include "platform/rtc/MediaTracks.h"

using namespace std::chrono_literals;

namespace {

// After a resize the window system may end the capture while the display settles: this many
// restarts within this time of a resize are granted without counting.
constexpr auto refitGrace = 5s;
constexpr int graceRestarts = 3;
// The third counted stop of a session ends it.
constexpr int countedRestarts = 2;
constexpr auto mirroringWait = 800ms;
constexpr int widthPolls = 20;
constexpr auto widthPollWait = 150ms;
constexpr auto resizeSettleWait = 300ms;

// The car's window side as the extra display takes it: within the limits, and even.
std::int32_t fitted(std::int32_t side, std::int32_t smallest, std::int32_t largest)
{
    if (side < smallest) {
        return smallest;
    }
    if (side >= largest) {
        return largest;
    }
    return side - side % 2;
}

std::string size(std::int64_t wide, std::int64_t high)
{
    return std::to_string(wide) + "x" + std::to_string(high);
}

} // namespace

void StreamSession::watchCapture(ScreenCapture &capture)
{
    // Told on a thread of the capture's.
    capture.setOnStopped([session = weak_from_this(),
                          &main = m_platform.main](const std::string &reason) {
        spawn(session, main, [reason](StreamSession &held) { return held.captureStopped(reason); });
    });
}

void StreamSession::showTestPicture(const VirtualDisplay &display)
{
    auto shown =
        m_platform.testPicture.show(display,
                                    [session = weak_from_this()](const std::string &message) {
                                        if (const auto held = session.lock()) {
                                            held->log(message);
                                        }
                                    });
    if (shown) {
        m_window = std::move(shown);
    }
}

QCoro::Task<std::optional<std::string>>
StreamSession::startCapture(std::shared_ptr<ScreenCapture> capture, const VirtualDisplay &display)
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

QCoro::Task<> StreamSession::captureStopped(std::string reason)
{
    const std::shared_ptr<VirtualDisplay> display = m_display;
    const std::shared_ptr<ScreenCapture> capture = m_capture;
    if (!m_live || m_refitting || !display || !capture) {
        co_return;
    }
    const auto sinceRefit = m_platform.clock.continuousNow() - m_refitAt.value_or(0ns);
    if (m_refitAt && sinceRefit < refitGrace && m_refitRestarts < graceRestarts) {
        ++m_refitRestarts;
        log(sessionTexts::captureEndedWhileSettling, reason);
    } else {
        log(sessionTexts::captureStoppedByItself, reason);
        ++m_captureRestarts;
    }
    if (m_captureRestarts > countedRestarts || !display->isOnline() || display->isMirrored()) {
        co_await endByItself(std::string(sessionTexts::captureEnded));
        co_return;
    }
    // Held like a refit, so that a refit or a mirroring pause cannot drive the capture while
    // it starts again, and the stop reports of this start are dropped.
    m_refitting = true;
    const std::optional<std::string> failure = co_await startCapture(capture, *display);
    m_refitting = false;
    if (!failure) {
        log(sessionTexts::captureStartedAgain);
        co_return;
    }
    log(sessionTexts::captureNotStartedAgain, *failure);
    co_await endByItself(std::string(sessionTexts::captureEnded));
}

QCoro::Task<> StreamSession::deviceStopped(std::string reason)
{
    if (!m_live) {
        co_return;
    }
    log(sessionTexts::deviceStoppedByItself, reason);
    co_await endByItself(std::string(sessionTexts::deviceEnded));
}

QCoro::Task<> StreamSession::checkNotMirrored()
{
    const std::shared_ptr<VirtualDisplay> display = m_display;
    const std::shared_ptr<ScreenCapture> capture = m_capture;
    if (!m_live || m_refitting || !display || !capture || !display->isMirrored()) {
        co_return;
    }
    log(sessionTexts::mirroringPaused);
    m_refitting = true;
    co_await capture->stop();
    // The keep-alive would send the mirrored picture again.
    if (m_frameSource) {
        m_frameSource->forgetLast();
    }
    m_car.releaseButton();
    try {
        display->makeExtended();
    } catch (const VirtualDisplay::Failure &) {
        // Whether it worked shows in the mirroring after the wait.
    }
    co_await m_platform.main.sleep(mirroringWait, {});
    if (display->isMirrored() || !m_isRunning) {
        m_refitting = false;
        co_await endByItself(std::string(sessionTexts::mirroringEnded));
        co_return;
    }
    const std::optional<std::string> failure = co_await startCapture(capture, *display);
    m_refitting = false;
    if (!failure) {
        log(sessionTexts::mirroringResumed);
        notice(sessionTexts::mirroringUndone);
        co_return;
    }
    log(sessionTexts::captureNotResumed, *failure);
    co_await endByItself(std::string(sessionTexts::mirroringEnded));
}

QCoro::Task<> StreamSession::refit(std::int32_t w, std::int32_t h)
{
    const std::shared_ptr<VirtualDisplay> display = m_display;
    const std::shared_ptr<ScreenCapture> capture = m_capture;
    const std::shared_ptr<rtc::VideoSource> videoSource = m_videoSource;
    if (!m_isRunning || !m_capturing || m_refitting || !display || !capture || !videoSource) {
        co_return;
    }
    const std::int32_t wide = fitted(w, 640, VirtualDisplay::largestPointsWide);
    const std::int32_t high = fitted(h, 400, VirtualDisplay::largestPointsHigh);
    if (wide == display->pointsWide() && high == display->pointsHigh()) {
        co_return;
    }
    m_refitting = true;
    co_await capture->stop();
    if (m_frameSource) {
        m_frameSource->forgetLast();
    }
    m_window.reset();

    const bool taken = display->resize(wide, high);
    if (taken) {
        co_await waitForWidth(*display, wide);
        co_await m_platform.main.sleep(resizeSettleWait, {});
    }
    if (!m_isRunning) {
        m_refitting = false;
        co_return; // the capture stays stopped
    }
    const std::int32_t pointsWide = display->pointsWide();
    const std::int32_t pointsHigh = display->pointsHigh();
    const int pixelsWide = m_scale * pointsWide;
    const int pixelsHigh = m_scale * pointsHigh;
    m_car.restartPointer();
    videoSource->adaptOutputFormat(pixelsWide, pixelsHigh, m_options.framesPerSecond);
    if (taken) {
        const ScreenCapture::Platform captures{m_platform.captures,
                                               m_platform.main,
                                               m_platform.clock};
        const bool settled =
            co_await ScreenCapture::settled(captures, display->displayID(), pointsWide);
        if (!settled) {
            log(sessionTexts::slowToSettle);
        }
    }
    if (!m_isRunning) {
        m_refitting = false;
        co_return;
    }

    if (const std::optional<std::string> failure = co_await startCapture(capture, *display)) {
        // The session goes on without a picture until a refit to another size succeeds.
        log(sessionTexts::refitRestartFailed, *failure);
        m_refitting = false;
        co_return;
    }
    if (taken) {
        m_refitAt = m_platform.clock.continuousNow();
        m_refitRestarts = 0;
    }
    if (m_options.testPicture) {
        showTestPicture(*display);
    }
    if (taken) {
        log(fillIn(
            sessionTexts::refitted,
            {{"points", size(pointsWide, pointsHigh)}, {"pixels", size(pixelsWide, pixelsHigh)}}));
    } else {
        log(fillIn(sessionTexts::resizeRefused,
                   {{"size", size(wide, high)}, {"points", size(pointsWide, pointsHigh)}}));
    }
    m_refitting = false;
}

// Polls the display's width in the global layout 20 times, waiting after each poll that does
// not show the new width yet.
QCoro::Task<> StreamSession::waitForWidth(const VirtualDisplay &display, std::int32_t pointsWide)
{
    for (int poll = 0; poll < widthPolls; ++poll) {
        const double width = m_platform.displays.bounds(display.displayID()).width;
        if (saturatingCast<std::int32_t>(width) != pointsWide) {
            co_await m_platform.main.sleep(widthPollWait, {});
        }
    }
}
