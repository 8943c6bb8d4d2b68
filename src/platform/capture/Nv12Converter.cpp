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
    RowSpans whole(image.height);
    whole.addAll();
    m_scaledSizes = {};
    convert(image, target, whole);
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
    const Sizes sizes{image.width, image.height, width, height};
    if (sizes != m_scaledSizes) {
        m_scaled.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
        libyuv::ARGBScale(image.pixels,
                          image.stride,
                          image.width,
                          image.height,
                          m_scaled.data(),
                          stride,
                          width,
                          height,
                          libyuv::kFilterBilinear);
        m_scaledSizes = sizes;
        return;
    }
    for (const RowSpan &rows : changed.spans()) {
        const auto scaledRow = [&](int row) {
            return static_cast<int>(static_cast<long long>(row) * height / image.height);
        };
        const int first = std::max(scaledRow(rows.begin) - filterReach, 0);
        const int last = std::min(scaledRow(rows.end) + filterReach, height);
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
    }
}
