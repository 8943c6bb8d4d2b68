#pragma once

#include "core/Bytes.h"

namespace crypto {

// For secrets such as MAC tags: inputs of different lengths are unequal; for equal lengths the time
// taken does not depend on where the inputs differ.
bool constantTimeEqual(ByteView a, ByteView b);

} // namespace crypto
