#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CaptureSession.h"

// A frame interval as V4L2 gives it: numerator / denominator seconds.
struct V4l2Fraction
{
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 0;
};

// The range of one frame interval listing (a discrete interval has fastest == slowest). None
// for an interval without a duration.
std::optional<FrameRateRange> frameRateRange(V4l2Fraction fastest, V4l2Fraction slowest);

struct PictureSize
{
    int wide = 0;
    int high = 0;

    friend bool operator==(const PictureSize &, const PictureSize &) = default;
};

// A device that takes any size within limits, in steps.
struct V4l2SizeSteps
{
    std::uint32_t minWidth = 0;
    std::uint32_t maxWidth = 0;
    std::uint32_t stepWidth = 1;
    std::uint32_t minHeight = 0;
    std::uint32_t maxHeight = 0;
    std::uint32_t stepHeight = 1;
};

// The sizes offered of such a device: its largest, then the common picture sizes it takes,
// largest first.
std::vector<PictureSize> sizesWithin(const V4l2SizeSteps &steps);

// The capture formats of a video node in the order the driver lists them, only those the
// capture can take (see pictureEncoding), one per size with its frame rate ranges. Empty when the
// node cannot be read.
std::vector<VideoFormat> readV4l2Formats(const std::string &devnode, bool decodesJpeg);
