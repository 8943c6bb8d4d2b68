#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/capture/MediaTime.h"

// How GStreamer names a device's pixel format: a raw format, or a compressed one that the
// capture decodes.
struct PictureEncoding
{
    std::string mediaType; // "video/x-raw" or "image/jpeg"
    std::string rawFormat; // GStreamer's name of a raw format; empty for a compressed one
};

// None for a pixel format the capture cannot take.
std::optional<PictureEncoding> pictureEncoding(std::uint32_t v4l2FourCC);

// The caps text of a device's stream in this format, size and frame duration.
std::string
pictureCaps(const PictureEncoding &encoding, int wide, int high, MediaTime frameDuration);
