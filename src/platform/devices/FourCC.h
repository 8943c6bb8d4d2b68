#pragma once

#include <cstdint>

// A four-character pixel format code as V4L2 writes it: the first character in the low byte.
constexpr std::uint32_t fourCC(const char (&code)[5])
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0]))
        | static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 8
        | static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 16
        | static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])) << 24;
}
