#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TolvoKit/Labels.h"
#include "TolvoKit/MacLink.h"

// The note channel of a linked Mac and phone: three mailboxes on the service, named from the
// channel key, that carry short notes sealed with it. The service sees only mailbox ids and
// sealed texts. Stateless; safe on any thread.
namespace MacLink::Channel {

// Associated data of every sealed note.
inline constexpr std::string_view noteAad = labels::note;

// The kinds of note the Mac and the phone exchange.
namespace kinds {
inline constexpr std::string_view start = "start"; // phone → Mac, mailbox
inline constexpr std::string_view unlink = "unlink"; // phone → Mac, mailbox
inline constexpr std::string_view names = "names"; // phone → Mac, names mailbox
inline constexpr std::string_view sending = "sending"; // Mac → phone, status mailbox
inline constexpr std::string_view noScreen = "no-screen"; // Mac → phone, status mailbox
} // namespace kinds

struct Note
{
    std::int64_t v = 1;
    std::string kind{};
    std::int64_t at = 0; // when it was sealed, whole milliseconds since 1970 (UTC)
    std::string nonce{}; // fresh for each note, so that a reader acts on each only once
    std::optional<Names> names{}; // none is not the same as empty
    std::optional<std::vector<std::string>> screens{};

    bool operator==(const Note &) const = default;
};

// The long-lived key of the channel, from the hand-over key.
Bytes key(ByteView handOverKey);

// 22-character base64url mailbox ids. The key's length is not checked, and nothing here throws.
std::string
mailbox(ByteView channel); // "start" and "unlink" to the Mac; names the Mac to the service
std::string namesMailbox(ByteView channel); // "names" to the Mac
std::string statusMailbox(ByteView channel); // "sending" and "no-screen" to the phone

// Seals a version 1 note with a fresh nonce, sealed at `now`. Throws Failure(badKey) unless the
// channel key is 32 bytes; errors of the JSON writing (text that is not UTF-8) or of the sealing
// are passed on.
std::string seal(std::string_view kind,
                 ByteView channel,
                 const std::optional<Names> &names,
                 const std::optional<std::vector<std::string>> &screens,
                 SystemTime now);

// The note, when it opens under the channel key, reads as a version 1 note, and its time lies
// within `maxAgeSeconds` of `now` on either side (the limit itself passes). Never throws; the
// kind and the nonce are the caller's to check.
std::optional<Note>
open(std::string_view sealed, ByteView channel, SystemTime now, double maxAgeSeconds) noexcept;

} // namespace MacLink::Channel
