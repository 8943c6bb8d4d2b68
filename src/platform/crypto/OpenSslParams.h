#pragma once

#include <openssl/params.h>

#include "core/Bytes.h"

namespace crypto {

// OpenSSL takes input parameters through non-const pointers but only reads them.
inline OSSL_PARAM inputOctetParam(const char *name, ByteView bytes)
{
    return OSSL_PARAM_construct_octet_string(name,
                                             const_cast<std::uint8_t *>(bytes.data()),
                                             bytes.size());
}

} // namespace crypto
