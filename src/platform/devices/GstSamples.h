#pragma once

#include <memory>

#include <gst/gst.h>

#include "CaptureSession.h"

// What the capture's sinks hand on, read from their GStreamer samples.
namespace devices {

// The picture of a sample as it lies in GStreamer's memory, kept mapped and alive while anyone
// holds it: no copy. Null when the sample has no readable NV12 or I420 picture.
std::shared_ptr<const PixelBuffer> pictureOf(GstSample *sample);

// The buffer's presentation time in nanoseconds; no valid time when it has none.
MediaTime presentationTimeOf(GstSample *sample);

// The samples' layout from the caps and a copy of their bytes; each part missing when the sample
// does not carry it.
SoundSample soundOf(GstSample *sample);

} // namespace devices
