/*
 * Formats a double through std::to_chars, so the result does not depend on the locale.
 */
#include "Numbers.h"

#include <array>
#include <charconv>

std::string formatNumber(double value)
{
    // The shortest form takes at most 24 characters, so this always fits.
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return {buffer.data(), result.ptr};
}
