/*
 * Parses the PEM text, encodes the certificate as DER, hashes those bytes and prints the digest in
 * hex; small deleters give each OpenSSL object an owner, so early returns release it.
 */
#include "CertificateFingerprint.h"

#include <memory>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "platform/crypto/Hash.h"

namespace rtc {

namespace {

struct BioDeleter
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};

using BioPtr = std::unique_ptr<BIO, BioDeleter>;

struct X509Deleter
{
    void operator()(X509 *certificate) const { X509_free(certificate); }
};

using X509Ptr = std::unique_ptr<X509, X509Deleter>;

struct OpenSslFree
{
    void operator()(unsigned char *memory) const { OPENSSL_free(memory); }
};

using OpenSslBytesPtr = std::unique_ptr<unsigned char, OpenSslFree>;

} // namespace

std::optional<std::string> certificateFingerprint(std::string_view pem)
{
    // The BIO reads the caller's memory without copying it, so the text must outlive it.
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    X509Ptr certificate(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!certificate) {
        return std::nullopt;
    }
    // Given a null pointer, i2d_X509 allocates the buffer itself and returns its length; the
    // buffer must go back through OPENSSL_free.
    unsigned char *der = nullptr;
    const int length = i2d_X509(certificate.get(), &der);
    if (length <= 0) {
        return std::nullopt;
    }
    const OpenSslBytesPtr owned(der);
    const Bytes digest = crypto::sha256(ByteView(der, static_cast<std::size_t>(length)));
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string fingerprint;
    for (const std::uint8_t byte : digest) {
        if (!fingerprint.empty()) {
            fingerprint += ':';
        }
        // The high half comes first: 0xAF becomes "AF".
        fingerprint += hex[byte >> 4];
        fingerprint += hex[byte & 0xF];
    }
    return fingerprint;
}

} // namespace rtc
