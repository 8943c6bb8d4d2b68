#pragma once

#include <stdexcept>

namespace crypto {

// Thrown for bad input sizes and for failures inside the crypto library; the message carries the
// library's own error text when it gave one.
class CryptoError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace crypto
