/*
 * Holds one NV12 picture in a single allocation: the luma rows first, then the half-height rows of
 * interleaved chroma. Both strides are padded to the alignment, so callers must step by stride,
 * not by width.
 */
#include "Nv12Buffer.h"

#include <new>

namespace {

constexpr std::size_t rowAlignment = 64;

int alignedRow(int bytes)
{
    const auto alignment = static_cast<int>(rowAlignment);
    // Rounds up to the next multiple: 1366 bytes become 1408, and 1408 stay as they are.
    return (bytes + alignment - 1) / alignment * alignment;
}

} // namespace

Nv12Buffer::Nv12Buffer(int width, int height)
    : m_width(width)
    , m_height(height)
    , m_lumaStride(alignedRow(width))
    , m_chromaStride(alignedRow((width + 1) / 2 * 2))
{
    const auto lumaBytes =
        static_cast<std::size_t>(m_lumaStride) * static_cast<std::size_t>(height);
    // Odd sizes round up: 1081 luma rows need 541 chroma rows.
    const auto chromaBytes =
        static_cast<std::size_t>(m_chromaStride) * static_cast<std::size_t>((height + 1) / 2);
    // Every row is a multiple of the alignment, so the total is one too, as aligned_alloc wants.
    m_bytes.reset(
        static_cast<std::uint8_t *>(std::aligned_alloc(rowAlignment, lumaBytes + chromaBytes)));
    if (!m_bytes) {
        throw std::bad_alloc();
    }
}

const std::uint8_t *Nv12Buffer::plane(int index) const
{
    const std::uint8_t *luma = m_bytes.get();
    // Any index other than 0 means the chroma plane.
    return index == 0 ? luma : luma + static_cast<std::size_t>(m_lumaStride) * m_height;
}

int Nv12Buffer::stride(int index) const
{
    return index == 0 ? m_lumaStride : m_chromaStride;
}

std::uint8_t *Nv12Buffer::writablePlane(int index)
{
    return const_cast<std::uint8_t *>(plane(index));
}

std::shared_ptr<const void> Nv12Buffer::claim() const
{
    // Null when no claims were set.
    return m_claims ? m_claims->claim() : nullptr;
}
