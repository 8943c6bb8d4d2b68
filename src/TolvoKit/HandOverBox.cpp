/*
 * Seals and opens the hand-over's bytes with AES-GCM under a key that both ends reach by X25519
 * agreement. sealBytes mixes the ephemeral private key with the Mac's public key, openBytes the
 * Mac's private key with the public key sent in eph, and both pass through handOverKey. The
 * sealing end also gets the check number and channel key derived from that key, the opening end
 * the key itself.
 */
#include "HandOverBox.h"

#include "MacLinkChannel.h"
#include "core/Base64.h"
#include "platform/crypto/AesGcm.h"
#include "platform/crypto/Hash.h"
#include "platform/crypto/X25519.h"

namespace MacLink::detail {

namespace {

constexpr std::size_t handOverKeySize = 32;

Bytes readOrFail(std::string_view base64)
{
    std::optional<Bytes> bytes = base64Decode(base64);
    if (!bytes) {
        throw Failure(Failure::Case::badMessage);
    }
    return std::move(*bytes);
}

} // namespace

Bytes handOverKey(ByteView sharedSecret, std::string_view id, ByteView phoneKey, ByteView macKey)
{
    Bytes info = toBytes(aad);
    // The phone's key comes first at both ends; swapping the two at one end would give another
    // key. No separators are needed, as the label is fixed and callers ensure that both keys have
    // the X25519 size.
    info.insert(info.end(), phoneKey.begin(), phoneKey.end());
    info.insert(info.end(), macKey.begin(), macKey.end());
    return crypto::hkdfSha256(sharedSecret, asBytes(id), info, handOverKeySize);
}

Sealed
sealBytes(ByteView plaintext, const Request &request, const crypto::X25519PrivateKey &ephemeral)
{
    if (request.macKey.size() != crypto::x25519KeySize) {
        throw Failure(Failure::Case::badKey);
    }
    const Bytes phoneKey = ephemeral.publicKey();
    const Bytes key =
        handOverKey(ephemeral.agree(request.macKey), request.id, phoneKey, request.macKey);
    return {
        .eph = base64Encode(phoneKey),
        .sealed = base64Encode(crypto::aesGcm::seal(key, plaintext, asBytes(aad))),
        .checkNumber = checkNumber(key),
        .channel = Channel::key(key),
    };
}

OpenedBytes openBytes(std::string_view eph,
                      std::string_view sealed,
                      std::string_view id,
                      const crypto::X25519PrivateKey &privateKey)
{
    const Bytes phoneKey = readOrFail(eph);
    if (phoneKey.size() != crypto::x25519KeySize) {
        throw Failure(Failure::Case::badMessage);
    }
    const Bytes box = readOrFail(sealed);
    // The Mac puts in its own public key, so a box sealed for another Mac or under another link id
    // leads to a different key and its tag does not match.
    Bytes key = handOverKey(privateKey.agree(phoneKey), id, phoneKey, privateKey.publicKey());
    // Braced initialisers run from left to right, so the box is opened before the key is moved
    // away.
    return {crypto::aesGcm::open(key, box, asBytes(aad)), std::move(key)};
}

} // namespace MacLink::detail
