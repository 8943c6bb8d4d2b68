#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// JSON texts nested as deep as a hostile peer likes. Copying or writing a parsed value recurses
// once per level, so these are what a bound on nesting must stop before anything is built.
namespace nestedJson {

// Deep enough to overflow the stack of a recursive copy in any build, yet as arrays well within
// the size bound of a car message.
inline constexpr std::size_t stackBreakingLevels = 20'000;

// `levels` arrays, each inside the one before, around `inner`: arrays(2, "1") is [[1]].
inline std::string arrays(std::size_t levels, std::string_view inner = "0")
{
    return std::string(levels, '[') + std::string(inner) + std::string(levels, ']');
}

// `levels` objects, each under the key "a" of the one before: objects(2, "1") is {"a":{"a":1}}.
inline std::string objects(std::size_t levels, std::string_view inner = "0")
{
    std::string text;
    for (std::size_t level = 0; level < levels; ++level) {
        text += R"({"a":)";
    }
    return text + std::string(inner) + std::string(levels, '}');
}

} // namespace nestedJson
