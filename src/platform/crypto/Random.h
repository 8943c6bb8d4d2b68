#pragma once

#include <cstddef>

#include "core/Bytes.h"

namespace crypto {

// Bytes from the system's cryptographically secure generator; throws CryptoError when it fails.
Bytes randomBytes(std::size_t count);

} // namespace crypto
