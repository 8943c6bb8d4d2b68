#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "TolvoKit/Labels.h"
#include "core/Bytes.h"
#include "core/Clock.h"
#include "core/Failure.h"

namespace crypto {
class X25519PrivateKey;
}

// How the phone hands the secrets and names of its paired car screens to this Mac, once, while
// the owner compares a check number on both screens. Both halves live here: the Mac's (link text,
// opening the hand-over) and the phone's (reading the link text, sealing the hand-over). Nothing
// here keeps state, talks to the network or touches the keychain; the callers keep the one-time
// keys. The note channel that follows the link is MacLinkChannel.h.
namespace MacLink {

using Secrets = std::map<std::string, Bytes>; // screen id → 32-byte screen secret
using Names = std::map<std::string, std::string>; // screen id → name

// Associated data of the sealed hand-over, and the head of its key derivation's info.
inline constexpr std::string_view aad = labels::handOver;

inline constexpr std::size_t linkIdCharacters = 22;
inline constexpr std::size_t secretSize = 32;
// Only this many entries of a hand-over are read; further ones are passed over.
inline constexpr std::size_t maxOpenedEntries = 20;
inline constexpr std::size_t maxScreenIdCharacters = 64;

class Failure : public ::Failure
{
public:
    enum class Case {
        badKey, // the Mac key given to the phone cannot be used as an X25519 public key
        badMessage, // a piece of the hand-over cannot be read, or an entry breaks a limit
    };

    explicit Failure(Case which);

    Case kind;

    friend bool operator==(const Failure &a, const Failure &b) { return a.kind == b.kind; }
};

// The phone's reading of a link text.
struct Request
{
    std::string id; // the link id, 22 characters
    Bytes macKey; // the Mac's one-time X25519 public key, 32 bytes
    // The Mac's name: 1 to 40 characters in at most 1,024 bytes, no control characters.
    std::optional<std::string> name;

    bool operator==(const Request &) const = default;
};

// The phone's hand-over, and what it shows and keeps.
struct Sealed
{
    std::string eph; // the phone's one-time public key, standard base64
    std::string sealed; // the sealed box, standard base64
    std::string checkNumber;
    Bytes channel; // the channel key, 32 bytes

    bool operator==(const Sealed &) const = default;
};

// The Mac's reading of a hand-over.
struct Opened
{
    Secrets screens;
    std::string checkNumber;
    Bytes channel;
    Names names; // cleaned; only screens that have a name

    bool operator==(const Opened &) const = default;
};

// A link id or note nonce: 16 random bytes in base64url, always 22 characters.
std::string newID();

// The hosts a link text may name: the service origin's host, in lower case.
std::set<std::string> hosts(std::string_view origin);

// The text the Mac shows as a QR code: "https://" and the origin's host (never a port), "/l/",
// the link id, and in the fragment the Mac key and the first 40 characters of the name (in at
// most 1,024 bytes).
std::string link(std::string_view origin,
                 std::string_view id,
                 ByteView macKey,
                 const std::optional<std::string> &name);

// The phone's reading of a scanned link text; none unless it is a well-formed https link to one
// of `hosts` with a link id and a 32-byte Mac key. Never throws.
std::optional<Request> parse(std::string_view text, const std::set<std::string> &hosts);

// A name as the link shows and sends it: control characters and line breaks dropped, cut to 40
// characters in at most 1,024 bytes, spaces trimmed at both ends; none when nothing is left.
std::optional<std::string> clean(const std::optional<std::string> &name);

// The phone's half: seals the screens (with their cleaned names) to the Mac key of `request`,
// under a key agreed with the phone's one-time `ephemeral` key. Throws Failure(badKey) for a Mac
// key that is not 32 bytes; errors of the agreement or the sealing are passed on.
Sealed seal(const Secrets &screens,
            const Names &names,
            const Request &request,
            SystemTime sentAt,
            const crypto::X25519PrivateKey &ephemeral);

// The Mac's half, with its link id and one-time private key. Reads at most the first 20 entries;
// one of those that breaks a limit abandons the whole hand-over. Throws Failure(badMessage) for
// unreadable texts and broken limits; errors of the agreement, the opening and the JSON reading
// are passed on.
Opened open(std::string_view eph,
            std::string_view sealed,
            std::string_view id,
            const crypto::X25519PrivateKey &privateKey);

// Six digits with a space after the third, from the hand-over key; the owner compares it on both
// screens.
std::string checkNumber(ByteView handOverKey);

} // namespace MacLink
