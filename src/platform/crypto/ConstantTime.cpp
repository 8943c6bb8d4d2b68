/*
 * Settles unequal lengths and empty inputs first, then leaves the comparison of contents to
 * CRYPTO_memcmp.
 */
#include "ConstantTime.h"

#include <openssl/crypto.h>

namespace crypto {

bool constantTimeEqual(ByteView a, ByteView b)
{
    if (a.size() != b.size())
        return false;
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace crypto
