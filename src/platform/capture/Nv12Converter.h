#pragma once

#include <cstdint>
#include <vector>

#include "BgrxImage.h"

class Nv12Buffer;

// Turns screen pictures into NV12 in BT.601 video range (luma 16-235), scaled to the target's
// size when the sizes differ.
class Nv12Converter
{
public:
    void convert(const BgrxImage &image, Nv12Buffer &target);

private:
    std::vector<std::uint8_t> m_scaled; // the image at the target's size, kept between frames
};
