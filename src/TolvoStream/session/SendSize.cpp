/*
 * Scales a picture size by one factor for both sides, so that it keeps its shape, and then rounds
 * each side to an even number.
 */
#include "SendSize.h"

#include <algorithm>
#include <cmath>

namespace sizes {

namespace {

constexpr std::int32_t largestWidth = 1920;
constexpr std::int32_t largestHeight = 1080;
constexpr Size sizeWithoutArea{1280, 720};

// Encoders want even sides, and at least 2.
std::int32_t encodable(double side)
{
    const auto rounded = static_cast<std::int32_t>(std::lround(side)); // at most the largest
    return rounded < 3 ? 2 : rounded & ~1;
}

} // namespace

Size sendSize(std::int32_t wide, std::int32_t high)
{
    if (wide <= 0 || high <= 0) {
        return sizeWithoutArea;
    }
    // 2560 × 1600 gives the smallest of 0.75, 1 and 0.675, hence 1728 × 1080.
    const double factor = std::min(
        {static_cast<double>(largestWidth) / wide, 1.0, static_cast<double>(largestHeight) / high});
    return {encodable(wide * factor), encodable(high * factor)};
}

} // namespace sizes
