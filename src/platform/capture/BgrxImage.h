#pragma once

#include <cstdint>

// A picture of 32-bit pixels, in memory blue, green, red and one unused byte: what X hands out
// for a 24-bit screen on a little-endian machine, and what libyuv calls ARGB.
struct BgrxImage
{
    std::uint8_t *pixels = nullptr;
    int stride = 0; // bytes from one row to the next
    int width = 0;
    int height = 0;
};
