#pragma once

#include <cstddef>

#include "core/Bytes.h"

// AES-256-GCM sealed boxes: nonce (12 bytes) ‖ ciphertext ‖ tag (16 bytes), with associated data
// that is authenticated but not carried in the box.
namespace crypto::aesGcm {

inline constexpr std::size_t keySize = 32;
inline constexpr std::size_t nonceSize = 12;
inline constexpr std::size_t tagSize = 16;
inline constexpr std::size_t overhead = nonceSize + tagSize;

// Seals under a fresh random nonce.
Bytes seal(ByteView key, ByteView plaintext, ByteView aad);

// For known-answer checks and callers that manage nonces themselves; a nonce must never be reused
// with the same key.
Bytes sealWithNonce(ByteView key, ByteView nonce, ByteView plaintext, ByteView aad);

// Throws CryptoError when the key is not keySize bytes, the box is shorter than overhead, or the
// box or aad fail authentication.
Bytes open(ByteView key, ByteView box, ByteView aad);

} // namespace crypto::aesGcm
