#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "PictureClaims.h"
#include "core/PixelBuffer.h"

// An NV12 picture in one block of memory: the luma plane, then the interleaved Cb Cr plane, each
// row starting on a 64-byte boundary for the vector code that fills it.
class Nv12Buffer final : public PixelBuffer
{
public:
    Nv12Buffer(int width, int height);

    Format format() const override { return Format::nv12; }

    int width() const override { return m_width; }

    int height() const override { return m_height; }

    const std::uint8_t *plane(int index) const override;
    int stride(int index) const override;

    std::shared_ptr<const void> claim() const override;

    // For the producer, before the picture is handed on.
    std::uint8_t *writablePlane(int index);

    // The count that consumers' claims on this picture go to; none: claims are not counted.
    void setClaims(std::shared_ptr<PictureClaims> claims) { m_claims = std::move(claims); }

private:
    struct Free
    {
        void operator()(std::uint8_t *bytes) const { std::free(bytes); }
    };

    int m_width;
    int m_height;
    int m_lumaStride;
    int m_chromaStride;
    std::unique_ptr<std::uint8_t, Free> m_bytes;
    std::shared_ptr<PictureClaims> m_claims;
};
