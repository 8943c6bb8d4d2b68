#pragma once

#include <cstdint>
#include <memory>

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

    // A consumer that goes on working on the picture after taking it (an encoder it waits for)
    // holds this until it is done, so that a producer that counts such claims makes no picture
    // that would only wait behind it. Null when the producer does not count.
    virtual std::shared_ptr<const void> claim() const { return nullptr; }
};
