#pragma once

#include <cstdint>
#include <vector>

#include "BgrxImage.h"
#include "RowSpans.h"

class Nv12Buffer;

// Turns screen pictures into NV12 in BT.601 video range (luma 16-235), scaled to the target's
// size when the sizes differ. The scaled picture is kept between frames, so that a picture of
// which only some rows changed since the last one is scaled only there.
class Nv12Converter
{
public:
    // The whole of `image`.
    void convert(const BgrxImage &image, Nv12Buffer &target);
    // An image of which only the `changed` rows differ from the last one converted, when that
    // was of the same size into a target of the same size; otherwise the whole image.
    void convert(const BgrxImage &image, Nv12Buffer &target, const RowSpans &changed);

private:
    struct Sizes
    {
        int sourceWidth = 0;
        int sourceHeight = 0;
        int targetWidth = 0;
        int targetHeight = 0;

        friend bool operator==(const Sizes &, const Sizes &) = default;
    };

    void scale(const BgrxImage &image, int width, int height, const RowSpans &changed);

    std::vector<std::uint8_t> m_scaled; // the image at the target's size, kept between frames
    Sizes m_scaledSizes{}; // of the picture in m_scaled; none yet
};
