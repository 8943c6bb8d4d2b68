/*
 * Lets libqrencode lay out the modules, then paints the dark ones as black squares onto a white
 * greyscale image.
 */
#include "QrCode.h"

#include <algorithm>
#include <memory>

#include <qrencode.h>

namespace qr {

std::optional<QImage> encode(std::string_view text, int pixelsPerModule, int quietModules)
{
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(text.size()),
                          reinterpret_cast<const unsigned char *>(text.data()),
                          0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code) {
        return std::nullopt;
    }
    // The border counts on both sides: 21 modules with a border of 4 make 29, or 116 pixels at 4
    // per module.
    const int modules = code->width + 2 * quietModules;
    QImage image(modules * pixelsPerModule, modules * pixelsPerModule, QImage::Format_Grayscale8);
    if (image.isNull()) {
        return std::nullopt;
    }
    image.fill(Qt::white);
    for (int row = 0; row < code->width; ++row) {
        for (int column = 0; column < code->width; ++column) {
            // The lowest bit of each module's byte is its colour: 1 is dark.
            if ((code->data[row * code->width + column] & 1) == 0) {
                continue;
            }
            const int left = (column + quietModules) * pixelsPerModule;
            const int top = (row + quietModules) * pixelsPerModule;
            for (int y = top; y < top + pixelsPerModule; ++y) {
                // Addressed through scanLine because QImage pads its lines to 32 bits; one byte is
                // one pixel.
                std::fill_n(image.scanLine(y) + left, pixelsPerModule, uchar{0});
            }
        }
    }
    return image;
}

} // namespace qr
