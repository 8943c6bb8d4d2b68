#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/Bytes.h"

// What the owner scans or types to pair a car screen: a pairing link
// "https://<pairing host>/p/<code>#s=<secret>" or the eight-character pairing code alone. The
// secret travels only in the link's fragment, which never reaches a server.
namespace PairingLink {

inline constexpr std::size_t codeLength = 8;
inline constexpr std::size_t secretSize = 32;
// The capital letters without I, L and O, and the digits 2 to 9.
inline constexpr std::string_view alphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";

// The hosts a pairing link may name, in lower case: the origin's host and the second pairing
// host of the build.
std::set<std::string> hosts(std::string_view origin);

// The pairing code of a pairing link on one of `hosts`, or of a typed code: upper-cased, "-" and
// spaces removed, then exactly eight characters of the alphabet. A text that reads as a link is
// never taken for a typed code. None for anything else.
std::optional<std::string> code(std::string_view text, const std::set<std::string> &hosts);

// The 32-byte screen secret of a pairing link whose code reads and whose fragment is "s=" and
// 43 base64url characters; none for a typed code and anything else.
std::optional<Bytes> secret(std::string_view text, const std::set<std::string> &hosts);

} // namespace PairingLink
