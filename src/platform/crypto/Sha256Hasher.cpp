/*
 * Computes one SHA-256 digest incrementally over a single OpenSSL context. The constructor
 * prepares the context, update() feeds it any number of times, and finish() ends it; a flag makes
 * later calls throw instead of reaching a finalised context.
 */
#include "Sha256Hasher.h"

#include <openssl/evp.h>

#include "CryptoError.h"
#include "Hash.h"
#include "OpenSslError.h"

namespace crypto {

void Sha256Hasher::ContextDeleter::operator()(evp_md_ctx_st *context) const
{
    EVP_MD_CTX_free(context);
}

Sha256Hasher::Sha256Hasher()
    : m_context(EVP_MD_CTX_new())
{
    if (!m_context || EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) != 1)
        throwOpenSslError("SHA-256 initialisation failed");
}

void Sha256Hasher::update(ByteView piece)
{
    if (m_finished)
        throw CryptoError("SHA-256 hasher used after finish");
    if (EVP_DigestUpdate(m_context.get(), piece.data(), piece.size()) != 1)
        throwOpenSslError("SHA-256 update failed");
}

Bytes Sha256Hasher::finish()
{
    if (m_finished)
        throw CryptoError("SHA-256 hasher finished twice");
    // Set before OpenSSL is called, so a finish that fails also spends the hasher and cannot be
    // retried.
    m_finished = true;
    Bytes digest(sha256Size);
    unsigned int written = 0;
    // OpenSSL reports the digest's length here, and anything but 32 bytes is treated as a failure.
    if (EVP_DigestFinal_ex(m_context.get(), digest.data(), &written) != 1 || written != sha256Size)
        throwOpenSslError("SHA-256 finish failed");
    return digest;
}

} // namespace crypto
