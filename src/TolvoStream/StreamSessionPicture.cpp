// Picture control: the ladder's rung, the motion's degradation preference and the soft start,
// all put onto the first encoding of the video sender, and the owner's picture setting.
#include <algorithm>
#include <cmath>

#include "FrameSource.h"
#include "SessionTexts.h"
#include "StreamSession.h"
#include "TolvoDisplayKit/ScreenCapture.h"
#include "TolvoDisplayKit/VirtualDisplay.h"
#include "core/Placeholders.h"
#include "platform/rtc/MediaTracks.h"

namespace {

constexpr double softFloor = 0.4; // the share of the bitrate while the picture is still
constexpr double softStepUp = 0.2; // added each second while it moves
constexpr double softTolerance = 0.01;
// What a capture device sends at most on the ladder's lowest rung.
constexpr int deviceLowestRungFramesPerSecond = 30;

} // namespace

int StreamSession::frameRate(int level) const
{
    if (m_options.source.isDisplay()) {
        return std::min(Adapter::ladder[std::size_t(level)].maxFramesPerSecond,
                        m_options.framesPerSecond);
    }
    if (level == Adapter::lowestLevel) {
        return std::min(m_options.framesPerSecond, deviceLowestRungFramesPerSecond);
    }
    return m_options.framesPerSecond;
}

std::int64_t StreamSession::bitrateBps(int level, double soft) const
{
    const double fraction = Adapter::ladder[std::size_t(level)].bitrateFraction;
    return std::int64_t(std::trunc(fraction * m_options.megabits * soft * 1'000'000));
}

void StreamSession::apply(const Adapter::Change &change)
{
    if (!m_rtpSender) {
        return;
    }
    const Adapter::Rung &rung = Adapter::ladder[std::size_t(change.level)];
    const int framesPerSecond = frameRate(change.level);
    rtc::RtpParameters parameters = m_rtpSender->parameters();
    if (!parameters.encodings.empty()) {
        rtc::Encoding &encoding = parameters.encodings.front();
        encoding.scaleResolutionDownBy = rung.scaleDown;
        encoding.maxFramerate = framesPerSecond;
        encoding.maxBitrateBps = bitrateBps(change.level, m_soft);
    }
    m_rtpSender->setParameters(parameters);
    log(m_options.source.isDisplay()
            ? fillIn(sessionTexts::automatic, {{"reason", change.reason}, {"level", rung.name}})
            : fillIn(sessionTexts::automaticAtFrameRate,
                     {{"reason", change.reason},
                      {"level", rung.name},
                      {"fps", std::to_string(framesPerSecond)}}));
}

void StreamSession::follow(bool moving)
{
    if (!m_rtpSender) {
        return;
    }
    rtc::RtpParameters parameters = m_rtpSender->parameters();
    parameters.degradationPreference = moving ? rtc::DegradationPreference::maintainFramerate
                                              : rtc::DegradationPreference::maintainResolution;
    m_rtpSender->setParameters(parameters);
    m_numbers.moving = moving; // reported with the next statistics step
    log(moving ? sessionTexts::motionMoving : sessionTexts::motionSettled);
}

void StreamSession::softStep()
{
    double target = softFloor;
    if (m_motion.moving) {
        target = m_soft <= softFloor ? softFloor + softStepUp : std::min(m_soft + softStepUp, 1.0);
    }
    if (std::abs(target - m_soft) <= softTolerance || !m_rtpSender) {
        return;
    }
    rtc::RtpParameters parameters = m_rtpSender->parameters();
    if (!parameters.encodings.empty()) {
        parameters.encodings.front().maxBitrateBps = bitrateBps(m_adapter.level, target);
    }
    m_rtpSender->setParameters(parameters);
    if (target >= 1) {
        log(sessionTexts::softStartFull);
    } else if (target < m_soft) {
        log(sessionTexts::softStartHolding);
    }
    m_soft = target;
}

QCoro::Task<> StreamSession::setPicture(int scale, int level, bool adapt)
{
    if (!m_isRunning) {
        co_return;
    }
    // Held across the waits below; the owner may stop and let go of the session meanwhile.
    const std::shared_ptr<StreamSession> self = shared_from_this();
    m_adaptOn = adapt;
    const std::shared_ptr<VirtualDisplay> display = m_display;
    const std::shared_ptr<ScreenCapture> capture = m_capture;
    const std::shared_ptr<rtc::VideoSource> videoSource = m_videoSource;
    if (scale != m_scale && m_capturing && !m_refitting && display && capture && videoSource) {
        m_refitting = true;
        co_await capture->stop();
        if (!m_isRunning || m_stopping) {
            m_refitting = false;
            co_return; // the session stops: the capture stays stopped
        }
        if (m_frameSource) {
            m_frameSource->forgetLast();
        }
        m_scale = scale;
        // The display's size now, which a refit may have changed.
        videoSource->adaptOutputFormat(scale * display->pointsWide(),
                                       scale * display->pointsHigh(),
                                       m_options.framesPerSecond);
        if (const std::optional<std::string> failure = co_await startCapture(capture, *display)) {
            log(sessionTexts::pictureRestartFailed, *failure);
        }
        m_refitting = false;
        if (!m_isRunning || m_stopping) {
            // The stop has passed the capture by now; what started here is stopped here.
            co_await capture->stop();
            co_return;
        }
    }
    m_adapter = Adapter(level);
    apply({m_adapter.level, std::string(sessionTexts::pictureSettingChanged)});
    m_numbers.level = m_adapter.level;
    changed();
}
