#pragma once

#include <memory>
#include <string>
#include <thread>

#include "ScreenCaptureService.h"

class X11Capturer;

// A capture of one monitor on a thread of its own ("cap-x11") with a connection of its own: at
// most one picture each configured frame interval, taken as soon as the monitor changes, and an
// idle report each interval it stays still. Intervals that fall behind are dropped rather than
// caught up. Samples go to the output queue; the stop report comes from the capture thread.
class X11CaptureStream final : public CaptureStream
{
public:
    X11CaptureStream(std::string displayName,
                     DisplayId display,
                     const StreamConfiguration &configuration,
                     CaptureSink &sink);
    ~X11CaptureStream() override;

    X11CaptureStream(const X11CaptureStream &) = delete;
    X11CaptureStream &operator=(const X11CaptureStream &) = delete;

    void addScreenOutput(SerialQueue &queue) override;
    void startCapture() override;
    void stopCapture() override;

private:
    void run(std::stop_token stop, X11Capturer &capturer);

    std::string m_displayName;
    DisplayId m_display;
    StreamConfiguration m_configuration;
    CaptureSink &m_sink;
    SerialQueue *m_queue = nullptr;
    std::jthread m_thread; // last: stopped and joined before the rest goes
};
