#pragma once

#include "OpenSslHandles.h"
#include "core/Bytes.h"

// X25519 and Ed25519 keys, which OpenSSL exchanges as raw byte strings. `algorithm` is OpenSSL's
// key type name ("X25519", "ED25519").
namespace crypto {

EvpPkeyPtr generateKey(const char *algorithm);

EvpPkeyPtr privateKeyFromRaw(const char *algorithm, ByteView raw);

// Null when OpenSSL rejects the key; the reasons stay in OpenSSL's error queue for the caller.
EvpPkeyPtr publicKeyFromRaw(const char *algorithm, ByteView raw) noexcept;

Bytes rawPrivateKey(const EVP_PKEY *key);

Bytes rawPublicKey(const EVP_PKEY *key);

} // namespace crypto
