#pragma once

#include <memory>
#include <thread>

#include "ScreenCaptureService.h"
#include "platform/display/MutterDesktop.h"

// A capture of one of our virtual monitors on a thread of its own ("cap-mutter"), from the
// pictures of the display's own consumer. The compositor sends a picture only when something
// changed, with the pointer drawn in: at most one goes on each configured frame interval, the
// newest, scaled to the configured size in NV12; an interval without one gives an idle report.
// While the capture runs the display keeps its size. Samples go to the output queue; the stop
// report comes from the capture thread.
class MutterCaptureStream final : public CaptureStream
{
public:
    MutterCaptureStream(std::shared_ptr<MutterDesktop> desktop,
                        DisplayId display,
                        const StreamConfiguration &configuration,
                        CaptureSink &sink);
    ~MutterCaptureStream() override;

    MutterCaptureStream(const MutterCaptureStream &) = delete;
    MutterCaptureStream &operator=(const MutterCaptureStream &) = delete;

    void addScreenOutput(SerialQueue &queue) override;
    void startCapture() override;
    void stopCapture() override;

private:
    void run(std::stop_token stop, MutterDesktop::Pictures &pictures);

    std::shared_ptr<MutterDesktop> m_desktop;
    DisplayId m_display;
    StreamConfiguration m_configuration;
    CaptureSink &m_sink;
    SerialQueue *m_queue = nullptr;
    std::jthread m_thread; // last: stopped and joined before the rest goes
};
