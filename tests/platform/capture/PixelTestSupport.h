/*
 * Gives the capture tests pictures to paint and ways to read them back. PaintedImage supplies BGRX
 * input, while the free functions work on NV12 output through the plane and stride interface: a
 * full-size luma plane, then a half-size plane of interleaved chroma pairs. Odd sizes round the
 * chroma up, and stride padding is neither copied nor compared.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/PixelBuffer.h"
#include "platform/capture/BgrxImage.h"
#include "platform/capture/Nv12Buffer.h"

// A BGRX picture in memory that a test paints.
struct PaintedImage
{
    PaintedImage(int pictureWidth, int pictureHeight, std::uint32_t rgb)
        : width(pictureWidth)
        , height(pictureHeight)
        , bytes(static_cast<std::size_t>(width * height * 4))
    {
        fill(0, width, rgb);
    }

    // Paints the columns [from, to) in the colour 0xRRGGBB.
    void fill(int from, int to, std::uint32_t rgb)
    {
        // Columns are not clipped: the caller keeps 0 <= from and to <= width, or the writes leave
        // the row.
        for (int y = 0; y < height; ++y) {
            for (int x = from; x < to; ++x) {
                std::uint8_t *pixel = &bytes[static_cast<std::size_t>((y * width + x) * 4)];
                // Blue comes first in memory: 0x3366CC is stored as CC 66 33 FF.
                pixel[0] = rgb & 0xFF;
                pixel[1] = (rgb >> 8) & 0xFF;
                pixel[2] = (rgb >> 16) & 0xFF;
                pixel[3] = 0xFF;
            }
        }
    }

    std::uint32_t rgb(int x, int y) const
    {
        const std::uint8_t *pixel = &bytes[static_cast<std::size_t>((y * width + x) * 4)];
        return (std::uint32_t(pixel[2]) << 16) | (std::uint32_t(pixel[1]) << 8) | pixel[0];
    }

    // The pointer leads into `bytes`, whose rows have no padding, hence a stride of width * 4.
    BgrxImage image() { return {bytes.data(), width * 4, width, height}; }

    // Width and height stay declared before `bytes`, as members are initialised in that order and
    // its size is computed from both.
    int width;
    int height;
    std::vector<std::uint8_t> bytes;
};

struct Yuv
{
    int y = 0;
    int u = 0;
    int v = 0;
};

// A copy of an NV12 picture that holds none of its producer's pictures.
inline std::shared_ptr<const PixelBuffer> copyOf(const PixelBuffer &picture)
{
    auto copy = std::make_shared<Nv12Buffer>(picture.width(), picture.height());
    for (int plane = 0; plane < 2; ++plane) {
        const int rows = plane == 0 ? picture.height() : (picture.height() + 1) / 2;
        // A width of 101 needs 51 chroma pairs, so 102 bytes.
        const int bytes = plane == 0 ? picture.width() : (picture.width() + 1) / 2 * 2;
        for (int row = 0; row < rows; ++row) {
            // Row by row, because the two pictures may have different strides.
            std::memcpy(copy->writablePlane(plane) + row * copy->stride(plane),
                        picture.plane(plane) + row * picture.stride(plane),
                        static_cast<std::size_t>(bytes));
        }
    }
    return copy;
}

inline Yuv nv12At(const PixelBuffer &picture, int x, int y)
{
    // Four pixels share a pair: (201, 121) reads chroma row 60 at byte 200, U before V.
    const std::uint8_t *chroma = picture.plane(1) + (y / 2) * picture.stride(1) + (x / 2) * 2;
    return {picture.plane(0)[y * picture.stride(0) + x], chroma[0], chroma[1]};
}

// Where two NV12 pictures of one size first differ, as "plane p row r"; empty when they are equal.
inline std::string firstDifference(const PixelBuffer &a, const PixelBuffer &b)
{
    // The sizes come from `a` alone, so `b` must be at least as large.
    for (int plane = 0; plane < 2; ++plane) {
        const int rows = plane == 0 ? a.height() : (a.height() + 1) / 2;
        const int bytes = plane == 0 ? a.width() : (a.width() + 1) / 2 * 2;
        for (int row = 0; row < rows; ++row) {
            const std::uint8_t *left = a.plane(plane) + row * a.stride(plane);
            const std::uint8_t *right = b.plane(plane) + row * b.stride(plane);
            if (!std::equal(left, left + bytes, right)) {
                return "plane " + std::to_string(plane) + " row " + std::to_string(row);
            }
        }
    }
    return {};
}
