#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/Hex.h"

// Test vectors are copied from the RFC and NIST texts as hex; a typo must fail loudly rather than
// turn into different bytes.
inline Bytes fromHex(std::string_view hex)
{
    std::optional<Bytes> bytes = parseHex(hex);
    if (!bytes)
        throw std::invalid_argument("not hex: " + std::string(hex));
    return std::move(*bytes);
}
