/*
 * Encrypts and authenticates messages with AES-256-GCM through OpenSSL. A sealed box is the nonce,
 * the ciphertext and the tag in one buffer, so open() needs only the key and the same associated
 * data besides it. Both directions share the set-up in startCipher(), and both check sizes before
 * any pointer reaches OpenSSL. Failures are reported by exception, so a returned value means that
 * every step succeeded.
 */
#include "AesGcm.h"

#include <algorithm>
#include <string>

#include <openssl/core_names.h>
#include <openssl/evp.h>

#include "CryptoError.h"
#include "OpenSslError.h"
#include "OpenSslHandles.h"
#include "OpenSslParams.h"
#include "Random.h"

namespace crypto::aesGcm {

namespace {

enum class Direction {
    encrypt,
    decrypt
};

// OpenSSL gets bare pointers for key and nonce and reads as many bytes as the cipher calls for, so
// a shorter view would be read past its end.
void requireSize(ByteView bytes, std::size_t expected, const char *what)
{
    if (bytes.size() != expected)
        throw CryptoError(std::string("AES-GCM ") + what + " must be " + std::to_string(expected)
                          + " bytes, not " + std::to_string(bytes.size()));
}

// A context keyed and primed with the nonce and associated data, ready for the message.
EvpCipherCtxPtr startCipher(Direction direction, ByteView key, ByteView nonce, ByteView aad)
{
    // This handle may go when the function returns: the context keeps its own reference to the
    // cipher.
    const EvpCipherPtr cipher(EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr));
    if (!cipher)
        throwOpenSslError("AES-256-GCM unavailable");
    EvpCipherCtxPtr context(EVP_CIPHER_CTX_new());
    if (!context)
        throwOpenSslError("AES-GCM context allocation failed");
    // The cipher's default IV length is nonceSize, so no IV length parameter is needed.
    const int initialised = direction == Direction::encrypt
        ? EVP_EncryptInit_ex2(context.get(), cipher.get(), key.data(), nonce.data(), nullptr)
        : EVP_DecryptInit_ex2(context.get(), cipher.get(), key.data(), nonce.data(), nullptr);
    int ignored = 0;
    // A null output buffer tells OpenSSL that the input is associated data, which is authenticated
    // but not encrypted. It has to go in before any of the message.
    if (initialised != 1
        || EVP_CipherUpdate(context.get(), nullptr, &ignored, aad.data(), openSslLength(aad.size()))
            != 1)
        throwOpenSslError("AES-GCM set-up failed");
    return context;
}

} // namespace

// Draws a new random nonce for each box, so callers need not keep track of those already used.
Bytes seal(ByteView key, ByteView plaintext, ByteView aad)
{
    return sealWithNonce(key, randomBytes(nonceSize), plaintext, aad);
}

// The caller must not use a nonce twice with the same key: GCM then gives up both secrecy and
// authenticity.
Bytes sealWithNonce(ByteView key, ByteView nonce, ByteView plaintext, ByteView aad)
{
    requireSize(key, keySize, "key");
    requireSize(nonce, nonceSize, "nonce");
    const EvpCipherCtxPtr context = startCipher(Direction::encrypt, key, nonce, aad);

    // GCM adds no padding, so 100 bytes of plaintext give 100 bytes of ciphertext, with nonceSize
    // bytes before and tagSize bytes after.
    Bytes box(nonceSize + plaintext.size() + tagSize);
    std::copy(nonce.begin(), nonce.end(), box.begin());
    std::uint8_t *const ciphertext = box.data() + nonceSize;
    int written = 0;
    if (EVP_EncryptUpdate(context.get(),
                          ciphertext,
                          &written,
                          plaintext.data(),
                          openSslLength(plaintext.size()))
        != 1)
        throwOpenSslError("AES-GCM encryption failed");
    // GCM is a stream mode: all output comes from the update, and final only computes the tag.
    int finalWritten = 0;
    // Points straight at the end of the box, so OpenSSL writes the tag into place without a copy.
    OSSL_PARAM tagParams[] = {OSSL_PARAM_construct_octet_string(OSSL_CIPHER_PARAM_AEAD_TAG,
                                                                ciphertext + plaintext.size(),
                                                                tagSize),
                              OSSL_PARAM_construct_end()};
    // The tag exists only after the final call; the short-circuit keeps this order and skips the
    // fetch if that call fails.
    if (EVP_EncryptFinal_ex(context.get(), ciphertext + written, &finalWritten) != 1
        || EVP_CIPHER_CTX_get_params(context.get(), tagParams) != 1)
        throwOpenSslError("AES-GCM tag computation failed");
    return box;
}

Bytes open(ByteView key, ByteView box, ByteView aad)
{
    requireSize(key, keySize, "key");
    // Must come before the box is split, as the unsigned subtraction below would wrap round for a
    // shorter one. A box of exactly the overhead passes and holds an empty message.
    if (box.size() < overhead)
        throw CryptoError("AES-GCM box of " + std::to_string(box.size())
                          + " bytes is shorter than nonce and tag");
    const ByteView nonce = box.first(nonceSize);
    const ByteView ciphertext = box.subspan(nonceSize, box.size() - overhead);
    const ByteView tag = box.last(tagSize);
    const EvpCipherCtxPtr context = startCipher(Direction::decrypt, key, nonce, aad);

    // Filled before the tag has been checked, so these bytes must not leave the function until the
    // final call succeeds.
    Bytes plaintext(ciphertext.size());
    int written = 0;
    if (EVP_DecryptUpdate(context.get(),
                          plaintext.data(),
                          &written,
                          ciphertext.data(),
                          openSslLength(ciphertext.size()))
        != 1)
        throwOpenSslError("AES-GCM decryption failed");
    OSSL_PARAM tagParams[] = {inputOctetParam(OSSL_CIPHER_PARAM_AEAD_TAG, tag),
                              OSSL_PARAM_construct_end()};
    int finalWritten = 0;
    // The expected tag has to be set before the final call, which compares it with the one
    // computed.
    if (EVP_CIPHER_CTX_set_params(context.get(), tagParams) != 1)
        throwOpenSslError("AES-GCM tag rejected");
    // A wrong key, other associated data or a changed byte anywhere in the box shows up here. The
    // exception then drops the decrypted bytes instead of returning them.
    if (EVP_DecryptFinal_ex(context.get(), plaintext.data() + written, &finalWritten) != 1)
        throwOpenSslError("AES-GCM authentication failed");
    return plaintext;
}

} // namespace crypto::aesGcm
