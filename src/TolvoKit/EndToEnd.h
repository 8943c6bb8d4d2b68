#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TolvoKit/AgendaEvent.h"
#include "TolvoKit/Labels.h"
#include "core/Bytes.h"
#include "core/Clock.h"
#include "core/Json.h"

// Seals the agenda so that only the paired car screens can read it, not the service that
// carries it: the agenda is sealed once under a fresh content key, and that key is wrapped once
// per screen under a key derived from the screen's pairing secret.
namespace EndToEnd {

using ScreenSecrets = std::map<std::string, Bytes>; // screen id → 32-byte pairing secret

inline constexpr std::int64_t version = 2;
inline constexpr std::size_t secretSize = 32;
inline constexpr std::size_t contentKeySize = 32;

// Associated data of the agenda box and of each wrapped key, and the derivation's info.
inline constexpr std::string_view agendaAAD = labels::agendaAAD;
inline constexpr std::string_view keyAAD = labels::keyAAD;
inline constexpr std::string_view screenKeyInfo = labels::screenKeyInfo;

class SealedPush;

namespace detail {

// Gives the nonce of each box in turn. Only tests pass their own: a nonce used twice under one
// screen's wrapping key, which never changes, gives away the content keys.
using NonceSource = std::function<Bytes()>;

SealedPush seal(const std::vector<AgendaEvent> &events,
                const ScreenSecrets &screens,
                SystemTime sentAt,
                ByteView contentKey,
                const NonceSource &nonce);

} // namespace detail

// The body of a sealed agenda push:
//   {"v": 2, "sealed": "<base64>", "keys": {"<screen id>": "<base64>", …}, "tipDone": true}
// Boxes are AES-GCM in combined form (12-byte nonce, ciphertext, 16-byte tag), standard base64.
class SealedPush
{
public:
    std::int64_t v() const { return version; }

    // The agenda box: {"sentAt": "<date>", "events": [<AgendaEvent>…]} sealed under the content
    // key.
    const std::string &sealed() const { return m_sealed; }

    // The content key wrapped for each screen: 60 bytes, 80 characters.
    const std::map<std::string, std::string> &keys() const { return m_keys; }

    std::optional<bool> tipDone; // absent after sealing; left out of the JSON while absent

    Json toJson() const;

    bool operator==(const SealedPush &) const = default;

private:
    friend SealedPush detail::seal(const std::vector<AgendaEvent> &,
                                   const ScreenSecrets &,
                                   SystemTime,
                                   ByteView,
                                   const detail::NonceSource &);

    SealedPush(std::string sealed, std::map<std::string, std::string> keys);

    std::string m_sealed;
    std::map<std::string, std::string> m_keys;
};

// Seals `events` (already filtered for sharing) for every screen of `screens` under the
// 32-byte `contentKey`, each box under a fresh random nonce. Throws TolvoError::server("Could not
// encrypt.") for a screen secret of any length but 32 bytes; an event text that is not UTF-8
// throws nlohmann::json::type_error and a cipher failure crypto::CryptoError.
SealedPush seal(const std::vector<AgendaEvent> &events,
                const ScreenSecrets &screens,
                SystemTime sentAt,
                ByteView contentKey);

} // namespace EndToEnd
