#include "Nv12Converter.h"

#include <libyuv/convert_from_argb.h>
#include <libyuv/scale_argb.h>

#include "Nv12Buffer.h"

void Nv12Converter::convert(const BgrxImage &image, Nv12Buffer &target)
{
    const std::uint8_t *pixels = image.pixels;
    int stride = image.stride;
    if (image.width != target.width() || image.height != target.height()) {
        stride = target.width() * 4;
        m_scaled.resize(static_cast<std::size_t>(stride)
                        * static_cast<std::size_t>(target.height()));
        libyuv::ARGBScale(image.pixels,
                          image.stride,
                          image.width,
                          image.height,
                          m_scaled.data(),
                          stride,
                          target.width(),
                          target.height(),
                          libyuv::kFilterBilinear);
        pixels = m_scaled.data();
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
