#pragma once

#include <cstddef>

#include "core/Bytes.h"

namespace crypto {

inline constexpr std::size_t sha256Size = 32;
// RFC 5869 caps the output of HKDF at 255 blocks of the hash.
inline constexpr std::size_t hkdfSha256MaxLength = 255 * sha256Size;

Bytes sha256(ByteView data);

Bytes hmacSha256(ByteView key, ByteView data);

// RFC 5869 extract-then-expand. An empty salt is the RFC's default (sha256Size zero bytes).
// An empty inputKey is allowed, as the RFC allows it. Throws CryptoError when length exceeds
// hkdfSha256MaxLength.
Bytes hkdfSha256(ByteView inputKey, ByteView salt, ByteView info, std::size_t length);

} // namespace crypto
