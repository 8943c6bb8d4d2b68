/*
 * Turns the text of an update manifest into a Release, or into none when a required check fails.
 * decode() settles the JSON's shape and types, then parse() checks the values. The version is read
 * before the address, because the archive's path must contain it. What comes out is in one fixed
 * form, with a rebuilt address and a lower-case digest, so later steps can use and compare it as
 * it stands.
 */
#include "UpdaterRelease.h"

#include <algorithm>

#include "core/Json.h"
#include "core/Text.h"

namespace Updater {

namespace {

// The manifest's fields with their types checked but not yet their values; parse() does the rest.
struct Manifest
{
    std::string version;
    std::string url;
    std::string sha256;
    std::int64_t size = 0;
    std::optional<std::string> notes;
    std::optional<std::string> minOS;
};

std::optional<Manifest> decode(std::string_view text)
{
    const std::optional<Json> json = parseJson(text);
    if (!json || !json->is_object()) {
        return std::nullopt;
    }
    const auto version = readField<std::string>(*json, "version");
    const auto url = readField<std::string>(*json, "url");
    const auto sha256 = readField<std::string>(*json, "sha256");
    const auto size = readField<std::int64_t>(*json, "size");
    const auto notes = readField<std::string>(*json, "notes");
    const auto minOS = readField<std::string>(*json, "minOS");
    // An optional key may be left out or null; present, it must have its type.
    const auto optionalOk = [](const auto &field) {
        return field.state != FieldState::wrongType;
    };
    if (!version || !url || !sha256 || !size || !optionalOk(notes) || !optionalOk(minOS)) {
        return std::nullopt;
    }
    return Manifest{*version.value,
                    *url.value,
                    *sha256.value,
                    *size.value,
                    notes.value,
                    minOS.value};
}

// The archive's address rebuilt from its checked parts: "https", the service host and the path
// of this version, nothing else (no port, user, password, query or fragment, not even empty).
std::optional<std::string>
archiveUrl(std::string_view url, std::string_view serviceHost, const Version &version)
{
    constexpr std::string_view scheme = "https://";
    if (!url.starts_with(scheme)) {
        return std::nullopt;
    }
    url.remove_prefix(scheme.size());
    const std::size_t authorityEnd = std::min(url.find_first_of("/?#"), url.size());
    const std::string_view authority = url.substr(0, authorityEnd);
    // Exactly the host: a user, password or port, even an empty one, makes it differ.
    if (authority != serviceHost) {
        return std::nullopt;
    }
    const std::string_view path = url.substr(authorityEnd);
    // A query or fragment would still be part of this text, so comparing it whole rules both out.
    // description() writes three parts in any case: a manifest with version "1.2" must name
    // "Pendrowel-Display-1.2.0.zip".
    if (path != "/mac/download/Pendrowel-Display-" + version.description() + ".zip") {
        return std::nullopt;
    }
    return std::string(scheme) + std::string(serviceHost) + std::string(path);
}

// A SHA-256 digest has 32 bytes, hence 64 hexadecimal digits. Either case is accepted here, since
// parse() lowers it afterwards.
bool isDigest(std::string_view text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// The install compares digests as text, so upper-case digits have to be folded first. Only A to Z
// change, whatever the locale.
std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

} // namespace

std::optional<Release> parse(std::string_view manifest, std::string_view serviceHost)
{
    // Checked before decoding, so a text of 20,000 bytes or more never reaches the JSON parser.
    if (manifest.size() > manifestMaxBytes) {
        return std::nullopt;
    }
    const std::optional<Manifest> decoded = decode(manifest);
    if (!decoded) {
        return std::nullopt;
    }
    const std::optional<Version> version = Version::parse(decoded->version);
    if (!version) {
        return std::nullopt;
    }
    std::optional<std::string> url = archiveUrl(decoded->url, serviceHost, *version);
    // The size is signed in the manifest, so zero and negative numbers are refused here; the
    // install later casts it to an unsigned type for the download limit and the length check.
    if (!url || !isDigest(decoded->sha256) || decoded->size <= 0
        || decoded->size > archiveMaxBytes) {
        return std::nullopt;
    }
    // Line breaks are handled before the cut, so the limit applies to the final text. Missing
    // notes become empty text.
    std::string notes =
        graphemePrefix(dropLineBreaks(decoded->notes.value_or("")), notesMaxCharacters);
    std::optional<Version> minOS;
    if (decoded->minOS) {
        minOS = Version::parse(*decoded->minOS);
    }
    return Release{*version,
                   std::move(*url),
                   lowerCase(decoded->sha256),
                   decoded->size,
                   std::move(notes),
                   minOS};
}

} // namespace Updater
