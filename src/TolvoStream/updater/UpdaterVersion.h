#pragma once

#include <array>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace Updater {

// A three-part release version: major, minor, patch.
struct Version
{
    std::array<int, 3> parts{};

    // "1", "1.2" or "1.2.3": pieces of one to five ASCII digits, padded with zeros to three parts;
    // none for anything else.
    static std::optional<Version> parse(std::string_view text);

    // "1.0.1"
    std::string description() const;

    bool operator==(const Version &) const = default;
    std::strong_ordering operator<=>(const Version &) const = default;
};

} // namespace Updater
