/*
 * Holds the steps capture backends share: turning a frame interval into nanoseconds, stamping a
 * sample and checking a stream's settings before it starts.
 */
#include "ScreenSamples.h"

std::chrono::nanoseconds frameInterval(MediaTime interval)
{
    if (interval.value <= 0 || interval.timescale <= 0) {
        return {};
    }
    // Multiplied before dividing to keep the fraction: 1/60 gives 16,666,666 ns, rounded down.
    return std::chrono::nanoseconds(interval.value * 1'000'000'000 / interval.timescale);
}

CaptureSample screenSample(std::int64_t status, std::shared_ptr<const PixelBuffer> image)
{
    // Steady clock time, counted in nanoseconds to match the timescale of 1,000,000,000 below.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return {.kind = SampleKind::screen,
            .valid = true,
            .image = std::move(image),
            .displayTime = {std::chrono::duration_cast<std::chrono::nanoseconds>(now).count(),
                            1'000'000'000},
            .attachments = std::vector<FrameInfo>{FrameInfo{status}}};
}

void checkStreamSettings(const SerialQueue *queue, const StreamConfiguration &configuration)
{
    if (!queue) {
        throw CaptureError("the capture has no output");
    }
    if (configuration.pixelsWide <= 0 || configuration.pixelsHigh <= 0) {
        throw CaptureError("the capture's picture size is not positive");
    }
    // Also refuses a positive interval shorter than a nanosecond, which rounds down to zero.
    if (frameInterval(configuration.minimumFrameInterval).count() <= 0) {
        throw CaptureError("the capture's frame rate is not positive");
    }
}
