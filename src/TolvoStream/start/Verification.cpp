// What the Mac and the receiver page derive alike from a screen secret and the session's two
// descriptions. Every rule here is mirrored by the receiver page; the labels are in Labels.h.
#include "Verification.h"

#include <array>
#include <cstdio>

#include "TolvoKit/Labels.h"
#include "core/Base64.h"
#include "platform/crypto/ConstantTime.h"
#include "platform/crypto/Hash.h"
#include "platform/rtc/SdpText.h"

namespace verification {

namespace {

// 128 bits at 6 bits a character make 22 characters: 21 full ones and one for the last 2 bits.
constexpr std::size_t rendezvousIDBytes = 16;
constexpr std::uint32_t checkNumberRange = 1'000'000;

std::string_view roleText(Role role)
{
    switch (role) {
    case Role::mac:
        return "mac";
    case Role::car:
        return "car";
    }
    return {};
}

// The order is part of the result: swapping offer and answer changes both the proof tag and the
// check number, so each side must pass them the same way round.
std::optional<std::string> boundFingerprints(std::string_view offer, std::string_view answer)
{
    const std::optional<std::string> offered = fingerprint(offer);
    const std::optional<std::string> answered = fingerprint(answer);
    if (!offered || !answered) {
        return std::nullopt;
    }
    return *offered + "|" + *answered;
}

// The caller must pass at least four bytes, since the size is not checked here; a SHA-256 digest
// has 32.
std::uint32_t bigEndian32(ByteView bytes)
{
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16
        | std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

} // namespace

std::optional<std::string> rendezvousID(ByteView secret)
{
    if (secret.size() != secretSize) {
        return std::nullopt;
    }
    // Only the secret varies here, so a screen keeps the same id from session to session.
    return base64UrlEncode(
        crypto::hkdfSha256(secret, {}, asBytes(labels::rendezvous), rendezvousIDBytes));
}

std::optional<std::string> fingerprint(std::string_view sdp)
{
    return rtc::sha256Fingerprint(sdp);
}

std::optional<std::string>
authTag(ByteView secret, Role role, std::string_view offer, std::string_view answer)
{
    const std::optional<std::string> fingerprints = boundFingerprints(offer, answer);
    if (secret.size() != secretSize || !fingerprints) {
        return std::nullopt;
    }
    const Bytes key = crypto::hkdfSha256(secret, {}, asBytes(labels::proofKey), crypto::sha256Size);
    // The role is inside the authenticated message, so the two sides' tags over the same
    // descriptions differ and one cannot stand in for the other.
    const std::string message =
        std::string(labels::proofPrefix) + std::string(roleText(role)) + "|" + *fingerprints;
    return base64Encode(crypto::hmacSha256(key, asBytes(message)));
}

bool same(std::string_view a, std::string_view b)
{
    return crypto::constantTimeEqual(asBytes(a), asBytes(b));
}

std::optional<std::string> checkNumber(std::string_view offer, std::string_view answer)
{
    const std::optional<std::string> fingerprints = boundFingerprints(offer, answer);
    if (!fingerprints) {
        return std::nullopt;
    }
    const Bytes digest = crypto::sha256(asBytes(std::string(labels::checkNumber) + *fingerprints));
    // The remainder stays below a million, so it fits two groups of three digits. A digest
    // starting 00 0F 42 41 reads as 1000001 and leaves 1, shown as "000 001"; the zero padding
    // keeps the length fixed.
    const std::uint32_t number = bigEndian32(digest) % checkNumberRange;
    std::array<char, 8> digits{}; // "ddd ddd" and its terminator
    std::snprintf(digits.data(), digits.size(), "%03u %03u", number / 1000, number % 1000);
    return std::string(digits.data());
}

} // namespace verification
