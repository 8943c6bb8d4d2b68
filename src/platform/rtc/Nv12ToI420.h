#pragma once

#include <gst/gst.h>

#include "core/PixelBuffer.h"

namespace rtc {

// An NV12 picture copied into a new buffer of three planes (I420, in GStreamer's default layout for
// its size), which is what the encoders take. GStreamer's own converter has no fast path from NV12
// and costs several milliseconds a frame at screen sizes; this is a plain copy. Null for an empty
// picture.
GstBuffer *nv12ToI420(const PixelBuffer &picture);

} // namespace rtc
