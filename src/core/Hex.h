#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/Bytes.h"

// Two lower-case hexadecimal digits per byte, no separator.
std::string toHex(ByteView bytes);

// Bytes from hexadecimal digits of either case; none for an odd count or any other character.
std::optional<Bytes> parseHex(std::string_view hex);
