#include "Hash.h"

#include <string>
#include <vector>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include "CryptoError.h"
#include "OpenSslError.h"
#include "OpenSslHandles.h"
#include "OpenSslParams.h"

namespace crypto {

namespace {

// OpenSSL only reads the digest name; the parameter type is not const.
OSSL_PARAM sha256DigestParam()
{
    return OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char *>("SHA256"), 0);
}

} // namespace

Bytes sha256(ByteView data)
{
    Bytes digest(sha256Size);
    std::size_t written = 0;
    if (EVP_Q_digest(nullptr, "SHA256", nullptr, data.data(), data.size(), digest.data(), &written)
            != 1
        || written != sha256Size)
        throwOpenSslError("SHA-256 failed");
    return digest;
}

Bytes hmacSha256(ByteView key, ByteView data)
{
    Bytes tag(sha256Size);
    std::size_t written = 0;
    if (EVP_Q_mac(nullptr,
                  "HMAC",
                  nullptr,
                  "SHA256",
                  nullptr,
                  key.data(),
                  key.size(),
                  data.data(),
                  data.size(),
                  tag.data(),
                  tag.size(),
                  &written)
            == nullptr
        || written != sha256Size)
        throwOpenSslError("HMAC-SHA256 failed");
    return tag;
}

Bytes hkdfSha256(ByteView inputKey, ByteView salt, ByteView info, std::size_t length)
{
    if (length > hkdfSha256MaxLength)
        throw CryptoError("HKDF-SHA256 output of " + std::to_string(length)
                          + " bytes exceeds the maximum of " + std::to_string(hkdfSha256MaxLength));
    // OpenSSL refuses to derive nothing, but an empty output is the one correct answer.
    if (length == 0)
        return {};

    // RFC 5869 allows empty input keying material, which OpenSSL's extract step refuses: the
    // extract is the one HMAC, and OpenSSL expands its output.
    const Bytes defaultSalt(sha256Size, 0);
    const Bytes pseudoRandomKey = hmacSha256(salt.empty() ? ByteView(defaultSalt) : salt, inputKey);

    const EvpKdfPtr kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    if (!kdf)
        throwOpenSslError("HKDF unavailable");
    const EvpKdfCtxPtr context(EVP_KDF_CTX_new(kdf.get()));
    if (!context)
        throwOpenSslError("HKDF context allocation failed");

    int expandOnly = EVP_KDF_HKDF_MODE_EXPAND_ONLY;
    std::vector<OSSL_PARAM> params{sha256DigestParam(),
                                   OSSL_PARAM_construct_int(OSSL_KDF_PARAM_MODE, &expandOnly),
                                   inputOctetParam(OSSL_KDF_PARAM_KEY, pseudoRandomKey)};
    // An empty info is the same as none.
    if (!info.empty())
        params.push_back(inputOctetParam(OSSL_KDF_PARAM_INFO, info));
    params.push_back(OSSL_PARAM_construct_end());

    Bytes output(length);
    if (EVP_KDF_derive(context.get(), output.data(), output.size(), params.data()) != 1)
        throwOpenSslError("HKDF-SHA256 failed");
    return output;
}

} // namespace crypto
