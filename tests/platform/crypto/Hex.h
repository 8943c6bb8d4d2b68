#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "core/Bytes.h"

// Test vectors are copied from the RFC and NIST texts as hex; a typo must fail loudly rather than
// turn into different bytes.
inline Bytes fromHex(std::string_view hex)
{
    const auto nibble = [hex](char digit) -> std::uint8_t {
        if (digit >= '0' && digit <= '9')
            return static_cast<std::uint8_t>(digit - '0');
        if (digit >= 'a' && digit <= 'f')
            return static_cast<std::uint8_t>(digit - 'a' + 10);
        throw std::invalid_argument("not lower-case hex: " + std::string(hex));
    };
    if (hex.size() % 2 != 0)
        throw std::invalid_argument("odd number of hex digits: " + std::string(hex));
    Bytes bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
    return bytes;
}
