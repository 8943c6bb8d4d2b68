/*
 * Works out the size to send with one scale for both sides, then snaps to the bound, divides and
 * rounds down, in that order.
 */
#include "OutputSize.h"

#include <algorithm>
#include <cmath>

namespace rtc {

namespace {

int evenAtLeastTwo(double size)
{
    const int whole = static_cast<int>(std::floor(size));
    return std::max(2, whole - whole % 2);
}

} // namespace

PictureSize fitOutput(PictureSize input, PictureSize bound, double scaleDownBy)
{
    // Without a picture size there is no aspect to keep, so the bound itself is used, undivided; a
    // bound of 0 gives 2.
    if (input.width <= 0 || input.height <= 0 || bound.width <= 0 || bound.height <= 0) {
        return {evenAtLeastTwo(bound.width), evenAtLeastTwo(bound.height)};
    }
    const double scale = std::min({static_cast<double>(bound.width) / input.width,
                                   static_cast<double>(bound.height) / input.height,
                                   1.0});
    double width = input.width * scale;
    double height = input.height * scale;
    // 1366x768 into 1280x720 scales to 1280x719.6; without this snap the height would round down
    // to 718.
    if (scale < 1.0 && std::abs(width - bound.width) <= 1.0
        && std::abs(height - bound.height) <= 1.0) {
        width = bound.width;
        height = bound.height;
    }
    const double divisor = std::max(1.0, scaleDownBy);
    return {evenAtLeastTwo(width / divisor), evenAtLeastTwo(height / divisor)};
}

} // namespace rtc
