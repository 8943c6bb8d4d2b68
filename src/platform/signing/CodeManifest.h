#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace signing {

// Where a signed bundle keeps its manifest and the signatures over it.
inline constexpr std::string_view signatureFolder = "Contents/_CodeSignature";
inline constexpr std::string_view manifestName = "CodeResources";
inline constexpr std::string_view makerSignatureName = "CodeSignature";
inline constexpr std::string_view notarySignatureName = "Notarization";

inline constexpr std::size_t manifestMaxBytes = 16 << 20;
inline constexpr std::size_t manifestMaxEntries = 50'000;

// One item of a bundle, by its path relative to the bundle ("Contents/Info.plist").
struct ManifestEntry
{
    enum class Kind {
        file,
        folder,
        link,
    };

    std::string path;
    Kind kind = Kind::file;
    std::uint32_t mode = 0; // permission bits with set-id and sticky bits; 0 for a link
    std::string sha256{}; // a file's content, 64 lower-case hexadecimal digits
    std::string target{}; // a link's target as stored

    bool operator==(const ManifestEntry &) const = default;
};

// What a bundle's maker vouches for: who made it, and every item but the signature folder,
// ordered by path.
struct CodeManifest
{
    std::string identifier;
    std::string team;
    std::vector<ManifestEntry> entries;

    bool operator==(const CodeManifest &) const = default;
};

// The manifest as stored and signed: compact JSON with the entries ordered by path.
std::string writeCodeManifest(const CodeManifest &manifest);

// A stored manifest; none for anything malformed: over the bounds, a path that is absolute, has
// empty, "." or ".." parts, lies in the signature folder or comes twice, or a field of the wrong
// kind.
std::optional<CodeManifest> readCodeManifest(std::string_view text);

// Every item of the bundle at `bundle` but the signature folder, ordered by path, with the
// digests of its files; none when the tree holds other kinds of file, more than
// manifestMaxEntries items, or cannot be read.
std::optional<std::vector<ManifestEntry>> scanBundle(const std::filesystem::path &bundle);

} // namespace signing
