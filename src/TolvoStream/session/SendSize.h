#pragma once

#include <cstdint>

// The size of the picture the session sends.
namespace sizes {

struct Size
{
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const Size &) const = default;
};

// The size to send of a capture device's picture: fitted into 1920 × 1080, never enlarged, each
// side even and at least 2; 1280 × 720 for a size without area.
Size sendSize(std::int32_t wide, std::int32_t high);

} // namespace sizes
