#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "SessionOptions.h"
#include "TestPictureStage.h"

class Clock;
class DisplayServer;
class FrameSource;
class Scheduler;
class ScreenCapture;
class ScreenCaptureService;
class VirtualDisplay;

namespace rtc {
class VideoSource;
}

// The watch over the picture of a live session from the extra display: a capture that stops by
// itself, a display that falls into mirroring, the refit of the display to the car's window, a
// new scale, and the test picture on the display. One guard lets only one of them drive the
// capture at a time; a stop report that arrives meanwhile is dropped, not kept for later.
// Main thread only.
class CaptureWatch
{
public:
    // The services the watch runs on; each must outlive it.
    struct Platform
    {
        Scheduler &main;
        const Clock &clock;
        DisplayServer &displays;
        ScreenCaptureService &captures;
        TestPictureStage &testPicture;
    };

    // What the watch asks of the session.
    struct Session
    {
        std::function<bool()> running;
        // Whether the session runs and no stop is under way.
        std::function<bool()> carriesOn;
        // Whether the media flows.
        std::function<bool()> live;
        std::function<QCoro::Task<>(std::string reason)> endByItself;
        std::function<void(std::string_view message)> log;
        std::function<void(std::string_view notice)> notice;
        // The pointer lets a held button go before the display changes, and starts over after
        // its size changed.
        std::function<void()> releaseButton;
        std::function<void()> restartPointer;
    };

    // The options must outlive the watch.
    CaptureWatch(Platform platform, const SessionOptions &options, Session session);

    // A new run at the options' scale. The watch follows what it is given while `holder`,
    // which owns the watch, exists.
    void begin(std::weak_ptr<void> holder);

    // The run's picture, as its start makes it: the display, the video source and its frames,
    // and the capture, whose stop reports the watch follows.
    void setDisplay(std::shared_ptr<VirtualDisplay> display) { m_display = std::move(display); }

    void setSources(std::shared_ptr<rtc::VideoSource> videoSource,
                    std::shared_ptr<FrameSource> frameSource);
    void setCapture(std::shared_ptr<ScreenCapture> capture);
    // The media flows: the capture runs.
    void capturing();
    // Puts the test picture on the display; its clicks are logged.
    void showTestPicture();

    const std::shared_ptr<VirtualDisplay> &display() const { return m_display; }

    const std::shared_ptr<FrameSource> &frameSource() const { return m_frameSource; }

    // The run ends: the test picture goes, the capture stops and is let go.
    QCoro::Task<> stopCapture();
    // Lets go of the display and the video sources, last.
    void release();

    QCoro::Task<> captureStopped(std::string reason);
    // Each second: a display that mirrors the main screen is made extended again, or the
    // session ends.
    QCoro::Task<> checkNotMirrored();
    // Fits the display to the car's window of `w` by `h` points and captures it anew.
    QCoro::Task<> refit(std::int32_t w, std::int32_t h);
    // Captures the display anew at `scale` pixels per point; nothing while another change runs.
    // False when the session stopped meanwhile.
    QCoro::Task<bool> rescale(int scale);

    bool refitting() const { return m_refitting; }

    int scale() const { return m_scale; }

    int captureRestarts() const { return m_captureRestarts; }

private:
    // Starts the capture of the display at the scale; the failure's description when it does not
    // start.
    QCoro::Task<std::optional<std::string>> startCapture(std::shared_ptr<ScreenCapture> capture,
                                                         const VirtualDisplay &display);
    QCoro::Task<> waitForWidth(const VirtualDisplay &display, std::int32_t pointsWide);
    void forgetLastFrame();

    Platform m_platform;
    const SessionOptions &m_options;
    Session m_session;
    std::shared_ptr<VirtualDisplay> m_display;
    std::shared_ptr<ScreenCapture> m_capture;
    std::shared_ptr<rtc::VideoSource> m_videoSource;
    std::shared_ptr<FrameSource> m_frameSource;
    std::weak_ptr<void> m_holder;
    std::unique_ptr<TestPictureStage::Shown> m_window; // the test picture and its redraws
    int m_scale = 1; // sent pixels per point in force
    bool m_capturing = false;
    bool m_refitting = false; // one refit, pause, restart or new scale at a time
    std::optional<std::chrono::nanoseconds> m_refitAt; // the last resize of a refit
    int m_refitRestarts = 0; // capture restarts granted after it
    int m_captureRestarts = 0;
};
