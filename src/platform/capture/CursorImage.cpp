/*
 * Blends a pointer picture into a screen picture in place. The cursor's rectangle is first cut to
 * the image, so the loops touch only pixels that exist in both.
 */
#include "CursorImage.h"

#include <algorithm>

namespace {

// Source over destination with a premultiplied source: d = s + d × (255 − a) / 255.
std::uint8_t over(std::uint32_t source, int shift, std::uint8_t destination, std::uint32_t alpha)
{
    // The 127 rounds to the nearest value: with s = 128, alpha = 128 and a destination of 200,
    // (200 × 127 + 127) / 255 is 100, giving 228. The cap at 255 matters when a colour exceeds its
    // alpha, which would otherwise wrap around in a byte.
    const std::uint32_t s = (source >> shift) & 0xFF;
    return static_cast<std::uint8_t>(
        std::min<std::uint32_t>(255, s + (destination * (255 - alpha) + 127) / 255));
}

} // namespace

void drawCursor(BgrxImage &image, const CursorImage &cursor, int x, int y)
{
    const int left = x - cursor.hotX;
    const int top = y - cursor.hotY;
    // With x = 2 and hotX = 5, left is -3 and drawing starts at column 3. A cursor wholly outside
    // gives an empty range.
    const int firstColumn = std::max(0, -left);
    const int lastColumn = std::min(cursor.width, image.width - left);
    const int firstRow = std::max(0, -top);
    const int lastRow = std::min(cursor.height, image.height - top);
    for (int row = firstRow; row < lastRow; ++row) {
        std::uint8_t *out = image.pixels + static_cast<std::ptrdiff_t>(top + row) * image.stride;
        for (int column = firstColumn; column < lastColumn; ++column) {
            const std::uint32_t pixel =
                cursor.argb[static_cast<std::size_t>(row * cursor.width + column)];
            const std::uint32_t alpha = pixel >> 24;
            if (alpha == 0) {
                continue;
            }
            std::uint8_t *bgrx = out + static_cast<std::ptrdiff_t>(left + column) * 4;
            bgrx[0] = over(pixel, 0, bgrx[0], alpha);
            bgrx[1] = over(pixel, 8, bgrx[1], alpha);
            bgrx[2] = over(pixel, 16, bgrx[2], alpha);
        }
    }
}
