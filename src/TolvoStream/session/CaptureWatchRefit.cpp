// The refit of the extra display to the car's window: the capture stops, the display takes the
// new size (or refuses it), and the capture starts again at the size the display took.
#include <chrono>

#include "CaptureWatch.h"
#include "SessionTexts.h"
#include "TolvoDisplayKit/ScreenCapture.h"
#include "TolvoDisplayKit/VirtualDisplay.h"
#include "core/Clock.h"
#include "core/LogText.h"
#include "core/Numbers.h"
#include "core/Placeholders.h"
#include "core/Scheduler.h"
#include "platform/rtc/MediaTracks.h"

using namespace std::chrono_literals;

namespace {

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

QCoro::Task<> CaptureWatch::refit(std::int32_t w, std::int32_t h)
{
    const std::shared_ptr<VirtualDisplay> display = m_display;
    const std::shared_ptr<ScreenCapture> capture = m_capture;
    const std::shared_ptr<rtc::VideoSource> videoSource = m_videoSource;
    if (!m_session.running() || !m_capturing || m_refitting || !display || !capture
        || !videoSource) {
        co_return;
    }
    const std::int32_t wide = fitted(w, 640, VirtualDisplay::largestPointsWide);
    const std::int32_t high = fitted(h, 400, VirtualDisplay::largestPointsHigh);
    if (wide == display->pointsWide() && high == display->pointsHigh()) {
        co_return;
    }
    m_refitting = true;
    co_await capture->stop();
    forgetLastFrame();
    m_window.reset();

    const bool taken = display->resize(wide, high);
    if (taken) {
        co_await waitForWidth(*display, wide);
        co_await m_platform.main.sleep(resizeSettleWait, {});
    }
    if (!m_session.running()) {
        m_refitting = false;
        co_return; // the capture stays stopped
    }
    const std::int32_t pointsWide = display->pointsWide();
    const std::int32_t pointsHigh = display->pointsHigh();
    const int pixelsWide = m_scale * pointsWide;
    const int pixelsHigh = m_scale * pointsHigh;
    m_session.restartPointer();
    videoSource->adaptOutputFormat(pixelsWide, pixelsHigh, m_options.framesPerSecond);
    if (taken) {
        const ScreenCapture::Platform captures{m_platform.captures,
                                               m_platform.main,
                                               m_platform.clock};
        const bool settled =
            co_await ScreenCapture::settled(captures, display->displayID(), pointsWide);
        if (!settled) {
            m_session.log(sessionTexts::slowToSettle);
        }
    }
    if (!m_session.running()) {
        m_refitting = false;
        co_return;
    }

    if (const std::optional<std::string> failure = co_await startCapture(capture, *display)) {
        // The session goes on without a picture until a refit to another size succeeds.
        m_session.log(fillIn(sessionTexts::refitRestartFailed, {{"reason", oneLine(*failure)}}));
        m_refitting = false;
        co_return;
    }
    if (taken) {
        m_refitAt = m_platform.clock.continuousNow();
        m_refitRestarts = 0;
    }
    if (m_options.testPicture) {
        showTestPicture();
    }
    if (taken) {
        m_session.log(fillIn(
            sessionTexts::refitted,
            {{"points", size(pointsWide, pointsHigh)}, {"pixels", size(pixelsWide, pixelsHigh)}}));
    } else {
        m_session.log(
            fillIn(sessionTexts::resizeRefused,
                   {{"size", size(wide, high)}, {"points", size(pointsWide, pointsHigh)}}));
    }
    m_refitting = false;
}

// Polls the display's width in the global layout 20 times, waiting after each poll that does
// not show the new width yet.
QCoro::Task<> CaptureWatch::waitForWidth(const VirtualDisplay &display, std::int32_t pointsWide)
{
    for (int poll = 0; poll < widthPolls; ++poll) {
        const double width = m_platform.displays.bounds(display.displayID()).width;
        if (saturatingCast<std::int32_t>(width) != pointsWide) {
            co_await m_platform.main.sleep(widthPollWait, {});
        }
    }
}
