/*
 * Extracts a pairing code, and the secret that may come with it, from a text that is either a link
 * or the bare code. code() takes what follows "/p/" in an https link to an accepted host, or the
 * whole text if it names no host, and checks it once normalised. secret() asks code() first, so a
 * secret counts only beside a valid code.
 */
#include "PairingLink.h"

#include <algorithm>

#include <QString>

#include "UriReference.h"
#include "core/Base64.h"
#include "core/BuildSettings.h"
#include "core/ServiceOrigin.h"
#include "core/Text.h"

namespace PairingLink {

namespace {

constexpr std::string_view pairingPath = "/p/";
constexpr std::string_view secretField = "s=";
constexpr std::size_t secretCharacters = 43; // base64url of 32 bytes, without "="

// Unicode's upper-casing ("ß" becomes "SS"), without "-" and U+0020; other characters stay.
std::string normalised(std::string_view candidate)
{
    std::string upper =
        QString::fromUtf8(candidate.data(), qsizetype(candidate.size())).toUpper().toStdString();
    std::erase_if(upper, [](char c) { return c == '-' || c == ' '; });
    return upper;
}

bool isCode(std::string_view text)
{
    return text.size() == codeLength && std::ranges::all_of(text, [](char c) {
               return alphabet.find(c) != std::string_view::npos;
           });
}

} // namespace

std::set<std::string> hosts(std::string_view origin)
{
    return {asciiLower(hostOf(std::string(origin))), asciiLower(buildSettings::pairingHost)};
}

std::optional<std::string> code(std::string_view text, const std::set<std::string> &hosts)
{
    const std::string trimmed = trimWhitespaceAndNewlines(text);
    std::string_view candidate = trimmed;
    const std::optional<UriReference> uri = readUri(trimmed);
    // A text with a host is judged as a link alone and never falls back to a bare code. Without
    // one, "ab-cd ef" is taken whole and normalised to "ABCDEF".
    if (uri && uri->host) {
        if (asciiLower(uri->scheme) != "https" || !hosts.contains(asciiLower(*uri->host))
            || !uri->path.starts_with(pairingPath)) {
            return std::nullopt;
        }
        candidate = std::string_view(uri->path).substr(pairingPath.size());
    }
    std::string result = normalised(candidate);
    if (!isCode(result)) {
        return std::nullopt;
    }
    return result;
}

std::optional<Bytes> secret(std::string_view text, const std::set<std::string> &hosts)
{
    const std::string trimmed = trimWhitespaceAndNewlines(text);
    if (!code(trimmed, hosts)) {
        return std::nullopt;
    }
    const std::optional<UriReference> uri = readUri(trimmed);
    if (!uri || !uri->fragment || !uri->fragment->starts_with(secretField)) {
        return std::nullopt;
    }
    const std::string_view field = std::string_view(*uri->fragment).substr(secretField.size());
    // 32 bytes are 256 bits, which need 43 characters of 6 bits. A padded form of 44 characters,
    // or a further field after the secret, is refused here.
    if (field.size() != secretCharacters) {
        return std::nullopt;
    }
    std::optional<Bytes> bytes = base64UrlDecode(field);
    if (!bytes || bytes->size() != secretSize) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace PairingLink
