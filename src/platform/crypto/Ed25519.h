#pragma once

#include <cstddef>
#include <memory>

#include "core/Bytes.h"

namespace crypto {

inline constexpr std::size_t ed25519SeedSize = 32;
inline constexpr std::size_t ed25519PublicKeySize = 32;
inline constexpr std::size_t ed25519SignatureSize = 64;

// An RFC 8032 Ed25519 signing key, kept as its 32-byte seed (the RFC's "secret key").
// Move-only; a moved-from key may only be assigned to or destroyed.
class Ed25519PrivateKey
{
public:
    static Ed25519PrivateKey generate();
    // Throws CryptoError unless seed is ed25519SeedSize bytes.
    static Ed25519PrivateKey fromSeed(ByteView seed);

    Ed25519PrivateKey(Ed25519PrivateKey &&other) noexcept;
    Ed25519PrivateKey &operator=(Ed25519PrivateKey &&other) noexcept;
    ~Ed25519PrivateKey();

    Bytes seed() const;
    Bytes publicKey() const;
    Bytes sign(ByteView message) const;

private:
    struct Key;
    explicit Ed25519PrivateKey(std::unique_ptr<Key> key);

    std::unique_ptr<Key> m_key;
};

// False for a wrong signature and for any malformed key or signature; never throws.
bool ed25519Verify(ByteView publicKey, ByteView message, ByteView signature) noexcept;

} // namespace crypto
