#pragma once

#include <cstdint>

// A 4:2:0 picture in memory that its producer filled and its readers only read: what the display
// capture and the capture devices make and the WebRTC layer sends without copying.
class PixelBuffer
{
public:
    enum class Format {
        nv12, // a luma plane, then one plane of interleaved Cb Cr
        i420, // a luma plane, a Cb plane, a Cr plane
    };

    virtual ~PixelBuffer() = default;

    virtual Format format() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual const std::uint8_t *plane(int index) const = 0;
    virtual int stride(int index) const = 0;
};
