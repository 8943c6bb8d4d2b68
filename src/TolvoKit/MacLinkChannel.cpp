/*
 * Derives the keys and mailbox ids of the note channel, and turns notes into sealed base64 texts
 * and back. The hand-over key gives the channel key, and the channel key gives three mailbox ids,
 * so both ends compute the same values from one secret. seal() and open() mirror each other: JSON,
 * then AES-GCM under the channel key with the same associated data, then base64.
 */
#include "MacLinkChannel.h"

#include <chrono>
#include <cmath>

#include "NoteJson.h"
#include "core/Base64.h"
#include "platform/crypto/AesGcm.h"
#include "platform/crypto/Hash.h"

namespace MacLink::Channel {

namespace {

constexpr std::size_t channelKeySize = 32;
constexpr std::size_t mailboxIdBytes = 16;
constexpr std::int64_t noteVersion = 1;

std::string mailboxFor(ByteView channel, std::string_view label)
{
    // Only the label tells the three ids apart. The 16 bytes are 128 bits, which need 22 base64url
    // characters of 6 bits.
    return base64UrlEncode(crypto::hkdfSha256(channel, {}, asBytes(label), mailboxIdBytes));
}

} // namespace

Bytes key(ByteView handOverKey)
{
    return crypto::hkdfSha256(handOverKey, {}, asBytes(labels::channel), channelKeySize);
}

std::string mailbox(ByteView channel)
{
    return mailboxFor(channel, labels::mailbox);
}

std::string namesMailbox(ByteView channel)
{
    return mailboxFor(channel, labels::namesMailbox);
}

std::string statusMailbox(ByteView channel)
{
    return mailboxFor(channel, labels::statusMailbox);
}

std::string seal(std::string_view kind,
                 ByteView channel,
                 const std::optional<Names> &names,
                 const std::optional<std::vector<std::string>> &screens,
                 SystemTime now)
{
    if (channel.size() != channelKeySize) {
        throw Failure(Failure::Case::badKey);
    }
    // duration_cast drops the fraction, so a time of 1500.9 ms is written as 1500.
    const Note note{
        .v = noteVersion,
        .kind = std::string(kind),
        .at = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count(),
        .nonce = newID(),
        .names = names,
        .screens = screens,
    };
    const std::string json = detail::writeNote(note);
    return base64Encode(crypto::aesGcm::seal(channel, asBytes(json), asBytes(noteAad)));
}

std::optional<Note>
open(std::string_view sealed, ByteView channel, SystemTime now, double maxAgeSeconds) noexcept
{
    try {
        if (channel.size() != channelKeySize) {
            return std::nullopt;
        }
        const std::optional<Bytes> box = base64Decode(sealed);
        if (!box) {
            return std::nullopt;
        }
        std::optional<Note> note =
            detail::readNote(toText(crypto::aesGcm::open(channel, *box, asBytes(noteAad))));
        if (!note || note->v != noteVersion) {
            return std::nullopt;
        }
        // The age keeps the fraction of a millisecond that `now` carries.
        const double nowMs =
            std::chrono::duration<double, std::milli>(now.time_since_epoch()).count();
        // Written as a negated <= so that a NaN limit refuses the note as well. With a limit of
        // 300 seconds, a note 300,000 ms away passes and one 300,000.5 ms away does not.
        if (!(std::abs(nowMs - static_cast<double>(note->at)) <= maxAgeSeconds * 1000.0)) {
            return std::nullopt;
        }
        return note;
    } catch (...) {
        return std::nullopt; // authentication failed, or the box was too short
    }
}

} // namespace MacLink::Channel
