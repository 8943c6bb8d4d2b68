#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "CaptureSample.h"
#include "ScreenCaptureService.h"

// What every screen capture backend hands on in the same way.

// The reason a stream stops with when its display goes.
inline constexpr const char *displayRemoved = "the display was removed";

// Zero or less for an interval that is none.
std::chrono::nanoseconds frameInterval(MediaTime interval);

// A screen sample stamped now on the monotonic clock, with this frame status.
CaptureSample screenSample(std::int64_t status, std::shared_ptr<const PixelBuffer> image);

// Throws CaptureError when a stream cannot start with this output and configuration.
void checkStreamSettings(const SerialQueue *queue, const StreamConfiguration &configuration);
