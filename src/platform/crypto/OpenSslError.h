#pragma once

#include <cstddef>
#include <string_view>

namespace crypto {

// Throws CryptoError with `what` followed by the text of every error OpenSSL queued on this thread,
// and leaves the queue empty so the next failure reports only its own causes.
[[noreturn]] void throwOpenSslError(std::string_view what);

// OpenSSL counts some lengths in int; a larger buffer must fail rather than wrap.
int openSslLength(std::size_t length);

} // namespace crypto
