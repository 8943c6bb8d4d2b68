#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// Reads the test picture's bar code from a picture's luma: 26 equal columns along the bottom
// edge, the first white, the second black, then 24 bits, the most significant first, white for
// 1. `luma(x, y)` gives 0-255. Empty when the picture does not carry the code.
inline std::optional<std::uint32_t>
readBarCode(const std::function<int(int, int)> &luma, int width, int height)
{
    constexpr int columns = 26;
    const int row = height - 4; // the bar is at least 16 points high
    const auto white = [&](int column) {
        return luma(static_cast<int>((column + 0.5) * width / columns), row) > 128;
    };
    if (!white(0) || white(1)) {
        return std::nullopt;
    }
    std::uint32_t bits = 0;
    for (int column = 2; column < columns; ++column) {
        bits = (bits << 1) | (white(column) ? 1u : 0u);
    }
    return bits;
}
