#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/Bytes.h"
#include "platform/signing/Requirement.h"

namespace signing {

// The public Ed25519 keys a signature may come from. They come from the program's build, never
// from a bundle or a file a user can change.
struct TrustedKeys
{
    std::map<std::string, std::vector<Bytes>> makers; // by team
    std::vector<Bytes> notaries;
    std::vector<Bytes> revoked; // no longer trusted in any role
};

// Which checks a validation runs, by the bits of the code-signing validity flags.
namespace checkFlags {
inline constexpr std::uint32_t allArchitectures = 1u << 0; // one architecture here: nothing to do
inline constexpr std::uint32_t nestedCode = 1u << 3; // every item of the tree is in the manifest
inline constexpr std::uint32_t strict = 1u << 4; // the tree is the manifest: modes, links inside
inline constexpr std::uint32_t revocation = 1u << 30; // revoked keys are refused
inline constexpr std::uint32_t all = revocation | strict | nestedCode | allArchitectures;
static_assert(all == 0x40000019);
} // namespace checkFlags

// True when the bundle at `bundle` carries a manifest signed by a maker key of the requirement's
// team (and, when it demands it, by a notary key), naming the requirement's identifier and team,
// and the tree matches the manifest as `flags` ask. False on any failure.
bool checkSignature(const std::filesystem::path &bundle,
                    const Requirement &requirement,
                    const TrustedKeys &keys,
                    std::uint32_t flags);

} // namespace signing
