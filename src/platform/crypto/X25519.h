#pragma once

#include <cstddef>
#include <memory>

#include "core/Bytes.h"

namespace crypto {

inline constexpr std::size_t x25519KeySize = 32;

// An RFC 7748 X25519 private key. Keys, public keys and shared secrets are raw x25519KeySize-byte
// strings. Move-only; a moved-from key may only be assigned to or destroyed.
class X25519PrivateKey
{
public:
    static X25519PrivateKey generate();
    // Throws CryptoError unless privateKey is x25519KeySize bytes.
    static X25519PrivateKey fromRaw(ByteView privateKey);

    X25519PrivateKey(X25519PrivateKey &&other) noexcept;
    X25519PrivateKey &operator=(X25519PrivateKey &&other) noexcept;
    ~X25519PrivateKey();

    Bytes rawPrivateKey() const;
    Bytes publicKey() const;
    // Throws CryptoError when the peer key is not x25519KeySize bytes or is a low-order point
    // (the shared secret would be all zero).
    Bytes agree(ByteView peerPublicKey) const;

private:
    struct Key;
    explicit X25519PrivateKey(std::unique_ptr<Key> key);

    std::unique_ptr<Key> m_key;
};

} // namespace crypto
