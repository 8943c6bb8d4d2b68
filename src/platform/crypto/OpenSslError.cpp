/*
 * Turns OpenSSL's error queue into a CryptoError message and narrows buffer lengths to int with a
 * range check.
 */
#include "OpenSslError.h"

#include <array>
#include <climits>
#include <string>

#include <openssl/err.h>

#include "CryptoError.h"

namespace crypto {

void throwOpenSslError(std::string_view what)
{
    std::string message(what);
    const char *separator = ": ";
    // ERR_get_error removes the oldest entry and returns 0 once none is left, so two queued errors
    // read "what: first; second".
    while (const unsigned long code = ERR_get_error()) {
        std::array<char, 256> text{};
        ERR_error_string_n(code, text.data(), text.size());
        message += separator;
        message += text.data();
        separator = "; ";
    }
    throw CryptoError(message);
}

int openSslLength(std::size_t length)
{
    if (length > static_cast<std::size_t>(INT_MAX))
        throw CryptoError("input too large: " + std::to_string(length) + " bytes");
    return static_cast<int>(length);
}

} // namespace crypto
