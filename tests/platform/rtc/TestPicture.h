#pragma once

#include <cstdint>
#include <vector>

#include "core/PixelBuffer.h"

// An I420 picture of one colour, for feeding a video track in tests.
class TestPicture final : public PixelBuffer
{
public:
    TestPicture(int width, int height, std::uint8_t luma, std::uint8_t cb, std::uint8_t cr)
        : m_width(width)
        , m_height(height)
        , m_luma(static_cast<std::size_t>(width * height), luma)
        , m_cb(static_cast<std::size_t>(chromaWidth() * chromaHeight()), cb)
        , m_cr(static_cast<std::size_t>(chromaWidth() * chromaHeight()), cr)
    {}

    Format format() const override { return Format::i420; }

    int width() const override { return m_width; }

    int height() const override { return m_height; }

    const std::uint8_t *plane(int index) const override
    {
        return index == 0 ? m_luma.data() : index == 1 ? m_cb.data() : m_cr.data();
    }

    int stride(int index) const override { return index == 0 ? m_width : chromaWidth(); }

private:
    int chromaWidth() const { return (m_width + 1) / 2; }

    int chromaHeight() const { return (m_height + 1) / 2; }

    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_luma;
    std::vector<std::uint8_t> m_cb;
    std::vector<std::uint8_t> m_cr;
};
