/*
 * Makes streams that work on the service's own state: starting one registers it as the running
 * stream, and emitSample then sends a sample through that stream and the queue it was given to its
 * sink. Stop reports take another path, straight to the sink passed to the latest makeStream. A
 * stream needs its output added before a sample is emitted through it, and the service must
 * outlive its streams.
 */
#include "SimCaptureService.h"

#include <thread>
#include <utility>

#include "core/SerialQueue.h"
#include "platform/capture/Nv12Buffer.h"

class SimCaptureService::Stream final : public CaptureStream
{
public:
    Stream(SimCaptureService &service, CaptureSink &sink)
        : m_service(service)
        , m_sink(sink)
    {}

    ~Stream() override
    {
        // Another stream may have started since; the running mark is then that stream's and has to
        // stay.
        if (m_service.m_running == this) {
            m_service.m_running = nullptr;
        }
    }

    void addScreenOutput(SerialQueue &queue) override
    {
        if (m_service.faults.addOutputFails) {
            throw CaptureError(*m_service.faults.addOutputFails);
        }
        m_queue = &queue;
    }

    void startCapture() override
    {
        if (m_service.faults.startFails) {
            throw CaptureError(*m_service.faults.startFails);
        }
        m_service.m_running = this;
    }

    void stopCapture() override
    {
        // Counted before the scripted refusal, so a stop that throws still counts and still leaves
        // the stream not running.
        ++m_service.stopsAsked;
        if (m_service.m_running == this) {
            m_service.m_running = nullptr;
        }
        if (m_service.faults.stopFails) {
            throw CaptureError(*m_service.faults.stopFails);
        }
        // Last: what runs meanwhile may drop this stream.
        if (const auto meanwhile = std::exchange(m_service.whileStopping, nullptr)) {
            // The exchange emptied whileStopping before this call, so a stop made from within it
            // does not run it a second time.
            meanwhile();
        }
    }

    void emit(const CaptureSample &sample)
    {
        m_queue->postSync([this, sample] { m_sink.didOutputSample(sample); });
    }

private:
    SimCaptureService &m_service;
    CaptureSink &m_sink;
    SerialQueue *m_queue = nullptr;
};

SimCaptureService::SimCaptureService() = default;

SimCaptureService::~SimCaptureService() = default;

bool SimCaptureService::running() const
{
    return m_running != nullptr;
}

void SimCaptureService::emitSample(const CaptureSample &sample)
{
    if (m_running) {
        m_running->emit(sample);
    }
}

void SimCaptureService::emitStop(const std::string &reason)
{
    if (CaptureSink *sink = m_latestSink) {
        // Joining keeps the report synchronous: didStop has returned when the test goes on. The
        // sink is held by bare pointer, so it must still exist even if its stream does not.
        std::thread([sink, reason] { sink->didStop(reason); }).join();
    }
}

ShareableContent SimCaptureService::shareableContent()
{
    ++queries;
    if (scripted.empty()) {
        return content;
    }
    ShareableContent next = std::move(scripted.front());
    scripted.pop_front();
    return next;
}

std::unique_ptr<CaptureStream>
SimCaptureService::makeStream(DisplayId display,
                              const StreamConfiguration &configuration,
                              CaptureSink &sink)
{
    made.push_back({display, configuration});
    m_latestSink = &sink;
    return std::make_unique<Stream>(*this, sink);
}

CaptureSample screenSample(std::vector<FrameInfo> attachments)
{
    return {.kind = SampleKind::screen,
            .valid = true,
            .image = std::make_shared<Nv12Buffer>(2, 2),
            .displayTime = {1, 60},
            .attachments = std::move(attachments)};
}
