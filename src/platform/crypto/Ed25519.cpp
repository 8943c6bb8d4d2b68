/*
 * Makes, exports and uses Ed25519 keys through OpenSSL's EVP interface. Generation and loading
 * from a seed both end in an EVP_PKEY held by the hidden Key struct, and the seed, the public key
 * and signatures are computed from it on demand. Verification stands apart: it rebuilds a key from
 * raw public bytes for one call and answers false on failure, where the signing side throws
 * CryptoError.
 */
#include "Ed25519.h"

#include <string>

#include <openssl/err.h>
#include <openssl/evp.h>

#include "CryptoError.h"
#include "OpenSslError.h"
#include "OpenSslHandles.h"
#include "RawKey.h"

namespace crypto {

namespace {

constexpr const char *ed25519Name = "ED25519";

} // namespace

struct Ed25519PrivateKey::Key
{
    EvpPkeyPtr pkey;
};

Ed25519PrivateKey::Ed25519PrivateKey(std::unique_ptr<Key> key)
    : m_key(std::move(key))
{}

Ed25519PrivateKey::Ed25519PrivateKey(Ed25519PrivateKey &&other) noexcept = default;

Ed25519PrivateKey &Ed25519PrivateKey::operator=(Ed25519PrivateKey &&other) noexcept = default;

// Defined here, where Key is complete, because unique_ptr cannot delete an incomplete type.
Ed25519PrivateKey::~Ed25519PrivateKey() = default;

Ed25519PrivateKey Ed25519PrivateKey::generate()
{
    return Ed25519PrivateKey(std::make_unique<Key>(generateKey(ed25519Name)));
}

Ed25519PrivateKey Ed25519PrivateKey::fromSeed(ByteView seed)
{
    // Checked before OpenSSL sees the bytes so that the error names both sizes: a 31-byte seed
    // gives "must be 32 bytes, not 31".
    if (seed.size() != ed25519SeedSize)
        throw CryptoError("Ed25519 seed must be " + std::to_string(ed25519SeedSize) + " bytes, not "
                          + std::to_string(seed.size()));
    return Ed25519PrivateKey(std::make_unique<Key>(privateKeyFromRaw(ed25519Name, seed)));
}

Bytes Ed25519PrivateKey::seed() const
{
    return rawPrivateKey(m_key->pkey.get());
}

Bytes Ed25519PrivateKey::publicKey() const
{
    return rawPublicKey(m_key->pkey.get());
}

Bytes Ed25519PrivateKey::sign(ByteView message) const
{
    // Ed25519 hashes internally, so the digest-sign call takes no digest name.
    const EvpMdCtxPtr context(EVP_MD_CTX_new());
    Bytes signature(ed25519SignatureSize);
    // Goes in as the buffer's capacity and comes back as the bytes written; anything but 64 counts
    // as a failure.
    std::size_t length = signature.size();
    if (!context
        || EVP_DigestSignInit_ex(context.get(),
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 m_key->pkey.get(),
                                 nullptr)
            != 1
        || EVP_DigestSign(context.get(), signature.data(), &length, message.data(), message.size())
            != 1
        || length != signature.size())
        throwOpenSslError("Ed25519 signing failed");
    return signature;
}

bool ed25519Verify(ByteView publicKey, ByteView message, ByteView signature) noexcept
{
    if (publicKey.size() != ed25519PublicKeySize || signature.size() != ed25519SignatureSize)
        return false;
    // A rejected key arrives here as null rather than as an exception, which this noexcept
    // function could not let out.
    const EvpPkeyPtr key = publicKeyFromRaw(ed25519Name, publicKey);
    const EvpMdCtxPtr context(EVP_MD_CTX_new());
    // The steps run in order and stop at the first failure. EVP_DigestVerify can return 0 or a
    // negative value when it does not accept, so the result is compared with 1 and not used as a
    // boolean.
    const bool valid = key && context
        && EVP_DigestVerifyInit_ex(context.get(),
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   key.get(),
                                   nullptr)
            == 1
        && EVP_DigestVerify(context.get(),
                            signature.data(),
                            signature.size(),
                            message.data(),
                            message.size())
            == 1;
    // A rejection is an answer, not a failure: its reasons must not show up in a later error.
    ERR_clear_error();
    return valid;
}

} // namespace crypto
