/*
 * Keeps the three planes of a picture in one block of memory, luma first and then the two chroma
 * planes, and finds each by its offset. Both factory functions hand the private constructor a
 * function that fills the luma. The chroma is 128 throughout, the neutral value, so the pictures
 * are grey.
 */
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "core/PixelBuffer.h"

// An I420 picture for feeding a video track in tests: one colour, or noise that no encoder can
// squeeze (for bitrate tests).
class TestPicture final : public PixelBuffer
{
public:
    static TestPicture solid(int width, int height, std::uint8_t luma)
    {
        return TestPicture(width, height, [luma](std::size_t) { return luma; });
    }

    // The same seed and size give the same picture again.
    static TestPicture noise(int width, int height, unsigned seed)
    {
        std::minstd_rand random(seed);
        return TestPicture(width, height, [&random](std::size_t) {
            return static_cast<std::uint8_t>(random() & 0xFF);
        });
    }

    Format format() const override { return Format::i420; }

    int width() const override { return m_width; }

    int height() const override { return m_height; }

    // At 640 by 360 the luma takes 230,400 bytes and each chroma plane 57,600, so the planes start
    // at 0, 230,400 and 288,000.
    const std::uint8_t *plane(int index) const override
    {
        return m_data.data()
            + (index == 0       ? 0
                   : index == 1 ? lumaSize()
                                : lumaSize() + chromaSize());
    }

    int stride(int index) const override { return index == 0 ? m_width : chromaWidth(); }

private:
    template<class Fill>
    TestPicture(int width, int height, Fill fill)
        : m_width(width)
        , m_height(height)
        , m_data(lumaSize() + 2 * chromaSize())
    {
        for (std::size_t i = 0; i < lumaSize(); ++i) {
            m_data[i] = fill(i);
        }
        std::fill(m_data.begin() + static_cast<std::ptrdiff_t>(lumaSize()), m_data.end(), 128);
    }

    // Rounded up, so an odd last column still has a chroma sample: a width of 5 gives 3.
    int chromaWidth() const { return (m_width + 1) / 2; }

    std::size_t lumaSize() const
    {
        return static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    }

    std::size_t chromaSize() const
    {
        return static_cast<std::size_t>(chromaWidth())
            * static_cast<std::size_t>((m_height + 1) / 2);
    }

    // The size of m_data is worked out from width and height during construction, so both must be
    // declared before it.
    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_data;
};
