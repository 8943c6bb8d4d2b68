/*
 * Holds X25519 private keys as OpenSSL EVP_PKEY objects and derives shared secrets from them. Raw
 * keys are checked for size before they reach OpenSSL, and its own failures become CryptoError.
 * Key agreement loads the peer's bytes into a temporary key, then combines it with the stored
 * private key; the private key itself is unchanged, so it can agree with several peers.
 */
#include "X25519.h"

#include <string>

#include <openssl/evp.h>

#include "CryptoError.h"
#include "OpenSslError.h"
#include "OpenSslHandles.h"
#include "RawKey.h"

namespace crypto {

namespace {

constexpr const char *x25519Name = "X25519";

// The text in what names the offending key, as in "X25519 peer public key must be 32 bytes, not
// 31".
void requireKeySize(ByteView key, const char *what)
{
    if (key.size() != x25519KeySize)
        throw CryptoError(std::string("X25519 ") + what + " must be "
                          + std::to_string(x25519KeySize) + " bytes, not "
                          + std::to_string(key.size()));
}

} // namespace

struct X25519PrivateKey::Key
{
    EvpPkeyPtr pkey;
};

X25519PrivateKey::X25519PrivateKey(std::unique_ptr<Key> key)
    : m_key(std::move(key))
{}

X25519PrivateKey::X25519PrivateKey(X25519PrivateKey &&other) noexcept = default;

X25519PrivateKey &X25519PrivateKey::operator=(X25519PrivateKey &&other) noexcept = default;

// Key must be complete where unique_ptr destroys it, so the destructor cannot be defaulted in the
// header.
X25519PrivateKey::~X25519PrivateKey() = default;

X25519PrivateKey X25519PrivateKey::generate()
{
    return X25519PrivateKey(std::make_unique<Key>(generateKey(x25519Name)));
}

X25519PrivateKey X25519PrivateKey::fromRaw(ByteView privateKey)
{
    requireKeySize(privateKey, "private key");
    return X25519PrivateKey(std::make_unique<Key>(privateKeyFromRaw(x25519Name, privateKey)));
}

Bytes X25519PrivateKey::rawPrivateKey() const
{
    // The qualifier is needed: inside the class the plain name finds this member, which takes no
    // argument, and hides the free function.
    return crypto::rawPrivateKey(m_key->pkey.get());
}

Bytes X25519PrivateKey::publicKey() const
{
    return rawPublicKey(m_key->pkey.get());
}

Bytes X25519PrivateKey::agree(ByteView peerPublicKey) const
{
    requireKeySize(peerPublicKey, "peer public key");
    const EvpPkeyPtr peer = publicKeyFromRaw(x25519Name, peerPublicKey);
    if (!peer)
        throwOpenSslError("X25519 peer public key rejected");
    const EvpPkeyCtxPtr context(EVP_PKEY_CTX_new_from_pkey(nullptr, m_key->pkey.get(), nullptr));
    Bytes secret(x25519KeySize);
    // Holds the capacity on entry and the secret's actual length on return; a result shorter than
    // 32 bytes is refused.
    std::size_t length = secret.size();
    // OpenSSL refuses to return the all-zero secret that a low-order peer point produces
    // (RFC 7748 section 6.1), so that case fails here too.
    if (!context || EVP_PKEY_derive_init(context.get()) != 1
        || EVP_PKEY_derive_set_peer(context.get(), peer.get()) != 1
        || EVP_PKEY_derive(context.get(), secret.data(), &length) != 1 || length != secret.size())
        throwOpenSslError("X25519 key agreement failed");
    return secret;
}

} // namespace crypto
