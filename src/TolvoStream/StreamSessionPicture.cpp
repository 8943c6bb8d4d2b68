// The owner's picture setting on a live session: a new scale restarts the capture, and the ladder
// goes on from the level asked for.
#include "FrameSource.h"
#include "SessionTexts.h"
#include "StreamSession.h"
#include "TolvoDisplayKit/ScreenCapture.h"
#include "TolvoDisplayKit/VirtualDisplay.h"
#include "platform/rtc/MediaTracks.h"

QCoro::Task<> StreamSession::setPicture(int scale, int level, bool adapt)
{
    if (!m_isRunning) {
        co_return;
    }
    // Held across the waits below; the owner may stop and let go of the session meanwhile.
    const std::shared_ptr<StreamSession> self = shared_from_this();
    m_picture.setAdapting(adapt);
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
    m_picture.restartLadder(level, sessionTexts::pictureSettingChanged);
    m_numbers.level = m_picture.level();
    changed();
}
