/*
 * Writes the agenda as JSON, seals it once under the content key, then seals that key for each
 * screen under a key derived from the screen's secret. The public seal only adds a random nonce
 * source to detail::seal, which draws one nonce for the agenda box and then one per screen in id
 * order. SealedPush carries the finished base64 boxes and writes them as the push's body.
 */
#include "EndToEnd.h"

#include "PhoneTexts.h"
#include "TolvoError.h"
#include "core/Base64.h"
#include "platform/crypto/AesGcm.h"
#include "platform/crypto/Hash.h"
#include "platform/crypto/Random.h"

namespace EndToEnd {

namespace {

TolvoError couldNotEncrypt()
{
    return TolvoError::server(std::string(phoneTexts::couldNotEncrypt));
}

// One box in combined form, standard base64. A nonce of another size is refused before the
// cipher sees it.
std::string
sealBox(ByteView key, ByteView plaintext, std::string_view aad, const detail::NonceSource &nonce)
{
    const Bytes boxNonce = nonce();
    if (boxNonce.size() != crypto::aesGcm::nonceSize) {
        throw couldNotEncrypt();
    }
    return base64Encode(crypto::aesGcm::sealWithNonce(key, boxNonce, plaintext, asBytes(aad)));
}

std::string plainText(const std::vector<AgendaEvent> &events, SystemTime sentAt)
{
    Json list = Json::array();
    for (const AgendaEvent &event : events) {
        list.push_back(event.toJson());
    }
    // The sending time goes inside the box, so the cipher's tag covers it together with the
    // events.
    return writeCompact({{"sentAt", AgendaEvent::formatDate(sentAt)}, {"events", std::move(list)}});
}

} // namespace

SealedPush::SealedPush(std::string sealed, std::map<std::string, std::string> keys)
    : m_sealed(std::move(sealed))
    , m_keys(std::move(keys))
{}

Json SealedPush::toJson() const
{
    // The keys start as an empty object, so a push for no screens still writes {} there.
    Json json = {{"v", version}, {"sealed", m_sealed}, {"keys", Json::object()}};
    for (const auto &[id, key] : m_keys) {
        json["keys"][id] = key;
    }
    if (tipDone) {
        json["tipDone"] = *tipDone;
    }
    return json;
}

namespace detail {

SealedPush seal(const std::vector<AgendaEvent> &events,
                const ScreenSecrets &screens,
                SystemTime sentAt,
                ByteView contentKey,
                const NonceSource &nonce)
{
    // A damaged secret (an empty or cut keychain value) would give a wrapping key anyone can
    // derive: no seal at all rather than a weak one.
    for (const auto &[id, secret] : screens) {
        if (secret.size() != secretSize) {
            throw couldNotEncrypt();
        }
    }
    std::string sealed = sealBox(contentKey, asBytes(plainText(events, sentAt)), agendaAAD, nonce);
    std::map<std::string, std::string> keys;
    for (const auto &[id, secret] : screens) {
        // The derivation takes nothing that varies between pushes, so a screen can derive the same
        // key from its secret alone. The box below uses other associated data than the agenda's,
        // so neither kind of box opens in place of the other.
        const Bytes wrappingKey =
            crypto::hkdfSha256(secret, {}, asBytes(screenKeyInfo), crypto::aesGcm::keySize);
        keys.emplace(id, sealBox(wrappingKey, contentKey, keyAAD, nonce));
    }
    return SealedPush(std::move(sealed), std::move(keys));
}

} // namespace detail

SealedPush seal(const std::vector<AgendaEvent> &events,
                const ScreenSecrets &screens,
                SystemTime sentAt,
                ByteView contentKey)
{
    // Called once per box, never once per push, so no two boxes share a drawn value.
    return detail::seal(events, screens, sentAt, contentKey, [] {
        return crypto::randomBytes(crypto::aesGcm::nonceSize);
    });
}

} // namespace EndToEnd
