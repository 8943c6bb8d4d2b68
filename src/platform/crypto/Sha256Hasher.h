#pragma once

#include <memory>

#include "core/Bytes.h"

// OpenSSL's digest context, kept out of this header.
struct evp_md_ctx_st;

namespace crypto {

// SHA-256 over data that arrives in pieces, so that a large file is never held whole.
// Throws CryptoError when OpenSSL fails; update() after finish() throws too.
class Sha256Hasher
{
public:
    Sha256Hasher();

    void update(ByteView piece);
    // The 32-byte digest of everything fed so far; the hasher is spent afterwards.
    Bytes finish();

private:
    struct ContextDeleter
    {
        void operator()(evp_md_ctx_st *context) const;
    };

    std::unique_ptr<evp_md_ctx_st, ContextDeleter> m_context;
    bool m_finished = false;
};

} // namespace crypto
