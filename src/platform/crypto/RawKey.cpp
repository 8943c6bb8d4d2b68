/*
 * Creates EVP_PKEY objects for a named algorithm and converts them to and from raw bytes. Both
 * exports share one helper that takes the OpenSSL getter as a function pointer. Failures throw
 * with OpenSSL's reasons attached, except when a public key is loaded, where the caller gets null
 * and decides.
 */
#include "RawKey.h"

#include <string>

#include <openssl/evp.h>

#include "OpenSslError.h"

namespace crypto {

namespace {

using RawKeyGetter = int (*)(const EVP_PKEY *, unsigned char *, std::size_t *);

Bytes exportRaw(const EVP_PKEY *key, RawKeyGetter getRaw, const char *what)
{
    // OpenSSL getters are called twice: with a null buffer they only report the size, then they
    // fill a buffer of that size.
    std::size_t length = 0;
    if (getRaw(key, nullptr, &length) != 1)
        throwOpenSslError(std::string("cannot read the ") + what);
    Bytes raw(length);
    if (getRaw(key, raw.data(), &length) != 1)
        throwOpenSslError(std::string("cannot read the ") + what);
    // The second call may update length, so the result is cut to what was written.
    raw.resize(length);
    return raw;
}

} // namespace

EvpPkeyPtr generateKey(const char *algorithm)
{
    EvpPkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, algorithm));
    if (!key)
        throwOpenSslError(std::string(algorithm) + " key generation failed");
    return key;
}

EvpPkeyPtr privateKeyFromRaw(const char *algorithm, ByteView raw)
{
    EvpPkeyPtr key(
        EVP_PKEY_new_raw_private_key_ex(nullptr, algorithm, nullptr, raw.data(), raw.size()));
    if (!key)
        throwOpenSslError(std::string(algorithm) + " private key rejected");
    return key;
}

EvpPkeyPtr publicKeyFromRaw(const char *algorithm, ByteView raw) noexcept
{
    return EvpPkeyPtr(
        EVP_PKEY_new_raw_public_key_ex(nullptr, algorithm, nullptr, raw.data(), raw.size()));
}

Bytes rawPrivateKey(const EVP_PKEY *key)
{
    return exportRaw(key, EVP_PKEY_get_raw_private_key, "private key");
}

Bytes rawPublicKey(const EVP_PKEY *key)
{
    return exportRaw(key, EVP_PKEY_get_raw_public_key, "public key");
}

} // namespace crypto
