/*
 * Gives OpenSSL objects unique_ptr owners, so that early returns and exceptions release them too.
 */
#pragma once

#include <memory>

#include <openssl/evp.h>
#include <openssl/kdf.h>

namespace crypto {

// The free function is a template argument, so the deleter carries no state and each handle type
// is tied to its own function. unique_ptr does not call it for a null handle.
template<auto freeHandle>
struct OpenSslDeleter
{
    template<typename Handle>
    void operator()(Handle *handle) const
    {
        freeHandle(handle);
    }
};

using EvpKdfPtr = std::unique_ptr<EVP_KDF, OpenSslDeleter<EVP_KDF_free>>;
using EvpKdfCtxPtr = std::unique_ptr<EVP_KDF_CTX, OpenSslDeleter<EVP_KDF_CTX_free>>;
using EvpCipherPtr = std::unique_ptr<EVP_CIPHER, OpenSslDeleter<EVP_CIPHER_free>>;
using EvpCipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, OpenSslDeleter<EVP_CIPHER_CTX_free>>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, OpenSslDeleter<EVP_PKEY_free>>;
using EvpPkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, OpenSslDeleter<EVP_PKEY_CTX_free>>;
using EvpMdCtxPtr = std::unique_ptr<EVP_MD_CTX, OpenSslDeleter<EVP_MD_CTX_free>>;

} // namespace crypto
