#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

// Files are hashed in reads of this size, never held whole.
inline constexpr std::size_t fileDigestReadBytes = 1 << 20;

// SHA-256 of a file as 64 lower-case hexadecimal digits; none when it cannot be opened for
// reading. A read that fails part-way gives the digest of what was read, which then matches
// nothing it should.
std::optional<std::string> fileSha256(const std::filesystem::path &path);
