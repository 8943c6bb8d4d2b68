#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "UpdaterVersion.h"

namespace Updater {

inline constexpr std::size_t manifestMaxBytes = 19'999;
inline constexpr std::int64_t archiveMaxBytes = 300'000'000;
inline constexpr std::size_t notesMaxCharacters = 300;

// A release the service offers, as the manifest announced it and parse() checked it.
struct Release
{
    Version version;
    std::string url; // https://<service host>/mac/download/Pendrowel-Display-<version>.zip
    std::string sha256; // 64 lower-case hexadecimal digits
    std::int64_t size = 0; // 1 to archiveMaxBytes
    std::string notes; // one line, at most notesMaxCharacters characters
    std::optional<Version> minOS;

    bool operator==(const Release &) const = default;
};

// The release a manifest announces, or none when any check fails. `serviceHost` is the only
// host the archive may come from.
std::optional<Release> parse(std::string_view manifest, std::string_view serviceHost);

} // namespace Updater
