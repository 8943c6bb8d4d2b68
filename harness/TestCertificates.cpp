/*
 * Builds a small certificate chain in memory with OpenSSL and hands it over as Qt objects: an
 * authority that signs itself, then a server certificate signed with the authority's key. Both
 * take the same path of fields, extensions and, last, the signature, which covers what was set
 * before it. The results cross to Qt as PEM text in memory BIOs, and a failed step ends in an
 * exception from check.
 */
#include "TestCertificates.h"

#include <memory>
#include <stdexcept>
#include <string>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

// The deleters free OpenSSL's objects with its own functions, also when check throws halfway
// through a certificate.
struct BioDeleter
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};

struct KeyDeleter
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};

struct X509Deleter
{
    void operator()(X509 *certificate) const { X509_free(certificate); }
};

struct ExtensionDeleter
{
    void operator()(X509_EXTENSION *extension) const { X509_EXTENSION_free(extension); }
};

using BioPtr = std::unique_ptr<BIO, BioDeleter>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using ExtensionPtr = std::unique_ptr<X509_EXTENSION, ExtensionDeleter>;

// Offsets from the moment of making: 24 * 60 * 60 = 86400 seconds ahead and 3600 back, a window of
// 25 hours.
constexpr long validitySeconds = 24 * 60 * 60;
constexpr long clockSkewSeconds = 60 * 60; // valid from an hour ago, in case clocks differ

// Takes the oldest entry off this thread's OpenSSL error queue for the message, so it has to run
// right after the call it judges.
void check(bool ok, const char *what)
{
    if (!ok) {
        const unsigned long code = ERR_get_error();
        char reason[256] = {};
        ERR_error_string_n(code, reason, sizeof reason);
        throw std::runtime_error(std::string("test certificate: ") + what + ": " + reason);
    }
}

KeyPtr makeKey()
{
    KeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "EVP_EC_gen");
    return key;
}

// `value` is in the syntax of OpenSSL's configuration files, where a leading "critical," sets the
// critical flag. X509_add_ext stores a copy, so the extension made here is still freed here; -1
// appends it.
void addExtension(X509 *certificate, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    const ExtensionPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    check(extension != nullptr, "X509V3_EXT_conf_nid");
    check(X509_add_ext(certificate, extension.get(), -1) == 1, "X509_add_ext");
}

// A certificate for `commonName` and `key`, to be signed by `issuer` (itself when null).
X509Ptr makeCertificate(const char *commonName, EVP_PKEY *key, X509 *issuer, long serial)
{
    X509Ptr certificate(X509_new());
    check(certificate != nullptr, "X509_new");
    check(X509_set_version(certificate.get(), X509_VERSION_3) == 1, "X509_set_version");
    check(ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial) == 1, "serial");
    check(X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -clockSkewSeconds) != nullptr,
          "notBefore");
    check(X509_gmtime_adj(X509_getm_notAfter(certificate.get()), validitySeconds) != nullptr,
          "notAfter");
    X509_NAME *name = X509_get_subject_name(certificate.get());
    check(X509_NAME_add_entry_by_txt(name,
                                     "CN",
                                     MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char *>(commonName),
                                     -1,
                                     -1,
                                     0)
              == 1,
          "common name");
    // A self-signed certificate names itself as issuer, so its subject must be filled in before
    // this point.
    X509 *signer = issuer ? issuer : certificate.get();
    check(X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer)) == 1, "issuer");
    check(X509_set_pubkey(certificate.get(), key) == 1, "X509_set_pubkey");
    // "hash" is computed from the certificate's public key, which therefore has to be set first.
    addExtension(certificate.get(), signer, NID_subject_key_identifier, "hash");
    return certificate;
}

// Must come after the last change to the certificate: a later one would no longer match the
// signature. X509_sign returns the signature's size, and 0 on failure.
void sign(X509 *certificate, EVP_PKEY *issuerKey)
{
    check(X509_sign(certificate, issuerKey, EVP_sha256()) > 0, "X509_sign");
}

// Copies the bytes, since the memory stays the BIO's and goes away with it.
QByteArray takeBio(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

QSslCertificate toQt(X509 *certificate)
{
    const BioPtr bio(BIO_new(BIO_s_mem()));
    check(bio && PEM_write_bio_X509(bio.get(), certificate) == 1, "PEM_write_bio_X509");
    return QSslCertificate(takeBio(bio.get()), QSsl::Pem);
}

// QSsl::Ec has to agree with the kind of key makeKey generates. Without a cipher the PEM needs no
// passphrase to read.
QSslKey toQt(EVP_PKEY *key)
{
    const BioPtr bio(BIO_new(BIO_s_mem()));
    check(
        bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "PEM_write_bio_PrivateKey");
    return QSslKey(takeBio(bio.get()), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
}

} // namespace

TestCertificates TestCertificates::make()
{
    const KeyPtr caKey = makeKey();
    const X509Ptr ca = makeCertificate("Pendrowel Test CA", caKey.get(), nullptr, 1);
    addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    // With a key usage present, verifiers accept the authority's signature on other certificates
    // only if it includes keyCertSign.
    addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    sign(ca.get(), caKey.get());

    const KeyPtr serverKey = makeKey();
    const X509Ptr server = makeCertificate("localhost", serverKey.get(), ca.get(), 2);
    addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
    addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    // Clients match the host they connect to against these names; an address needs an IP entry, as
    // a DNS entry does not cover it.
    addExtension(server.get(), ca.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    // Reads the authority's subject key identifier, which makeCertificate has already added;
    // "always" makes a missing one an error.
    addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    sign(server.get(), caKey.get());

    TestCertificates result{toQt(ca.get()), toQt(server.get()), toQt(serverKey.get())};
    // Qt's constructors do not throw on input they cannot read but leave a null object.
    if (result.ca.isNull() || result.server.isNull() || result.serverKey.isNull()) {
        throw std::runtime_error("test certificate: Qt could not read what OpenSSL wrote");
    }
    return result;
}

// The static is initialised once even with several threads calling; if make throws, the next call
// tries again.
const TestCertificates &TestCertificates::forThisRun()
{
    static const TestCertificates made = make();
    return made;
}
