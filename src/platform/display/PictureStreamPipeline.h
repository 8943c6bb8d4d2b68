#pragma once

#include <cstdint>
#include <string>

#include "Geometry.h"
#include "platform/glib/GstHandles.h"

// The pipeline of one screen-cast stream: GStreamer's PipeWire source of the compositor's node
// `node`, linked to an application sink named "sink" that keeps only the newest picture, BGRx at
// `size`. Not started. Null, with the reason in `failure`, when it cannot be made.
glib::GObjectPtr<GstElement>
makePictureStreamPipeline(std::uint32_t node, PixelSize size, std::string &failure);
