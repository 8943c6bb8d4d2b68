#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/Bytes.h"

// What the Mac and the receiver page derive alike from a screen secret and the session's two
// descriptions.
namespace verification {

inline constexpr std::size_t secretSize = 32;

// Whose proof tag: the one the Mac sends, or the one it expects from the receiver page.
enum class Role {
    mac,
    car,
};

// Under which id a waiting receiver page of this screen is listed; none unless the secret is
// secretSize bytes. Always 22 base64url characters.
std::optional<std::string> rendezvousID(ByteView secret);
// The SHA-256 certificate fingerprint a description announces, upper-cased.
std::optional<std::string> fingerprint(std::string_view sdp);
// The proof tag of a screen secret bound to the fingerprints of the session's offer and answer,
// in base64; none for an unusable secret or a description without a fingerprint.
std::optional<std::string>
authTag(ByteView secret, Role role, std::string_view offer, std::string_view answer);
// Equality of two texts in a time that depends only on their length.
bool same(std::string_view a, std::string_view b);
// The six digits the owner compares by eye, as "123 456"; none without both fingerprints.
std::optional<std::string> checkNumber(std::string_view offer, std::string_view answer);

} // namespace verification
