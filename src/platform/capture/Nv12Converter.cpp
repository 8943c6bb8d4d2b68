/*
 * Converts a BGRX picture to NV12, by way of a scaled copy when the image and the target differ in
 * size. The changed rows save work in the scaling alone; the conversion to NV12 covers the whole
 * target each time. The scaled copy and the sizes it was made for stay between calls, and those
 * sizes decide whether it can be patched or must be made anew.
 */
#include "Nv12Converter.h"

#include <algorithm>

#include <libyuv/convert_from_argb.h>
#include <libyuv/scale_argb.h>

#include "Nv12Buffer.h"

namespace {

// Rows of the scaled picture beyond those a changed row maps to that are scaled again: the
// filter reads the source rows on both sides of where a scaled row falls.
constexpr int filterReach = 2;

} // namespace

void Nv12Converter::convert(const BgrxImage &image, Nv12Buffer &target)
{
    m_scaledSizes = {}; // what was scaled before is not this image's
    // The empty spans don't mean that nothing changed: with the sizes reset, scale() redoes every
    // row without looking at them.
    convert(image, target, RowSpans(image.height));
}

void Nv12Converter::convert(const BgrxImage &image, Nv12Buffer &target, const RowSpans &changed)
{
    const std::uint8_t *pixels = image.pixels;
    int stride = image.stride;
    if (image.width != target.width() || image.height != target.height()) {
        scale(image, target.width(), target.height(), changed);
        pixels = m_scaled.data();
        stride = target.width() * 4;
    }
    libyuv::ARGBToNV12(pixels,
                       stride,
                       target.writablePlane(0),
                       target.stride(0),
                       target.writablePlane(1),
                       target.stride(1),
                       target.width(),
                       target.height());
}

void Nv12Converter::scale(const BgrxImage &image, int width, int height, const RowSpans &changed)
{
    const int stride = width * 4;
    // The full sizes go in with a clip of the rows to write, so a partial pass samples the source
    // at the same positions as a full one.
    const auto scaleRows = [&](int first, int last) {
        libyuv::ARGBScaleClip(image.pixels,
                              image.stride,
                              image.width,
                              image.height,
                              m_scaled.data(),
                              stride,
                              width,
                              height,
                              0,
                              first,
                              width,
                              last - first,
                              libyuv::kFilterBilinear);
    };
    const Sizes sizes{image.width, image.height, width, height};
    if (sizes != m_scaledSizes) {
        m_scaled.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
        scaleRows(0, height);
        // Set last, so that a resize that throws leaves the old sizes with the old picture.
        m_scaledSizes = sizes;
        return;
    }
    const auto scaledRow = [&](int row) {
        return static_cast<int>(static_cast<long long>(row) * height / image.height);
    };
    // For 1080 rows scaled to 720, changed rows 90 to 93 map to 60 to 62, and rows 58 to 64 are
    // scaled again.
    for (const RowSpan &rows : changed.spans()) {
        scaleRows(std::max(scaledRow(rows.begin) - filterReach, 0),
                  std::min(scaledRow(rows.end) + filterReach, height));
    }
}
