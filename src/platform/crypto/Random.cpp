/*
 * Fills a buffer from RAND_bytes, whose int length makes counts above INT_MAX throw.
 */
#include "Random.h"

#include <openssl/rand.h>

#include "OpenSslError.h"

namespace crypto {

Bytes randomBytes(std::size_t count)
{
    Bytes bytes(count);
    if (RAND_bytes(bytes.data(), openSslLength(count)) != 1)
        throwOpenSslError("random generator failed");
    return bytes;
}

} // namespace crypto
